#include "Platform/Web/WebDownload.h"

#include "Platform/Async/Continuation.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Text/Localization.h"
#include "Platform/Web/Engine/Conversions.h"

namespace Harnwick {

struct WebDownload::State : Pinned {
    explicit State(WebKitDownload* started) : download(started) {
        signals[0] = subscribe(started, "decide-destination", [this](const char* suggestedFilename) -> gboolean {
            offer = makeOffer(suggestedFilename);
            wake();
            return true;
        });
        // "finished" follows a failure too.
        signals[1] = subscribe(started, "failed", [this](GError* failure) {
            // The engine's words for a transfer that broke off name the socket's event, not what it means here.
            error = g_error_matches(failure, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_NETWORK)
                        ? LoadError(LoadError::Kind::other, tr("The connection ended before the whole file arrived."))
                        : loadErrorFrom(*failure);
        });
        signals[2] = subscribe(started, "finished", [this] {
            hasEnded = true;
            wake();
        });
    }

    ~State() {
        signals = {};
        if (!hasEnded)
            webkit_download_cancel(download.get());
    }

    Offer makeOffer(const char* suggestedFilename) const {
        auto* response = webkit_download_get_response(download.get());
        return {.url = urlFrom(webkit_uri_response_get_uri(response)),
                .suggestedFilename = copyString(suggestedFilename),
                .mimeType = copyString(webkit_uri_response_get_mime_type(response)),
                .expectedLength = promisedLength(response)};
    }

    /// The bytes that the server said it would send, as they are written. None when it said nothing, or spoke of
    /// an encoded body, which the engine decodes into a file of another length.
    static std::optional<std::int64_t> promisedLength(WebKitURIResponse* response) {
        const auto length = static_cast<std::int64_t>(webkit_uri_response_get_content_length(response));
        auto* headers = webkit_uri_response_get_http_headers(response);
        const char* encoding = headers ? soup_message_headers_get_one(headers, "Content-Encoding") : nullptr;
        if (length <= 0 || (encoding && g_ascii_strcasecmp(encoding, "identity") != 0))
            return std::nullopt;
        return length;
    }

    /// The engine ends a transfer that the server cut short as if it were whole, when the length was promised.
    bool arrivedShort() const {
        const auto promised = promisedLength(webkit_download_get_response(download.get()));
        return promised &&
               static_cast<std::int64_t>(webkit_download_get_received_data_length(download.get())) < *promised;
    }

    void wake() {
        if (waiter)
            std::exchange(waiter, std::nullopt)->resume();
    }

    Task<> nextEvent() {
        return suspend([this](const Continuation<>& continuation) { waiter = continuation; });
    }

    GRef<WebKitDownload> download;
    std::optional<Offer> offer;
    std::optional<LoadError> error;
    bool hasEnded = false;
    std::optional<Continuation<>> waiter;
    std::array<Subscription, 3> signals;
};

WebDownload::WebDownload(WebKitDownload* download) : state_(std::make_unique<State>(download)) {}
WebDownload::WebDownload(WebDownload&&) noexcept = default;
WebDownload::~WebDownload() = default;

Task<WebDownload::Offer> WebDownload::offer() {
    while (!state_->offer && !state_->hasEnded)
        co_await state_->nextEvent();
    if (!state_->offer)
        throw state_->error.value_or(LoadError(LoadError::Kind::cancelled, "Stopped."));
    co_return *state_->offer;
}

Task<> WebDownload::saveTo(std::filesystem::path destination) {
    if (!state_->hasEnded)
        webkit_download_set_destination(state_->download.get(), destination.c_str());
    while (!state_->hasEnded)
        co_await state_->nextEvent();
    if (state_->error)
        throw *state_->error;
    if (state_->arrivedShort()) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        std::filesystem::remove(partFile(destination), ignored);
        throw LoadError(LoadError::Kind::other, tr("The server stopped sending before the whole file arrived."));
    }
}

std::filesystem::path WebDownload::partFile(const std::filesystem::path& destination) {
    return std::filesystem::path(destination) += ".wkdownload";
}

} // namespace Harnwick
