#include "Platform/Web/WebDownload.h"

#include "Platform/Async/Continuation.h"
#include "Platform/GLib/GSignal.h"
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
        signals[1] = subscribe(started, "failed", [this](GError* failure) { error = loadErrorFrom(*failure); });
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
        const auto length = static_cast<std::int64_t>(webkit_uri_response_get_content_length(response));
        return {.url = urlFrom(webkit_uri_response_get_uri(response)),
                .suggestedFilename = copyString(suggestedFilename),
                .mimeType = copyString(webkit_uri_response_get_mime_type(response)),
                .expectedLength = length > 0 ? std::optional(length) : std::nullopt};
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
}

std::filesystem::path WebDownload::partFile(const std::filesystem::path& destination) {
    return std::filesystem::path(destination) += ".wkdownload";
}

} // namespace Harnwick
