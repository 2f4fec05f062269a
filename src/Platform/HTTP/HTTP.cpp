#include "Platform/HTTP/HTTP.h"

#include "Platform/Async/Concurrent.h"
#include "Platform/Base/Containers.h"
#include "Platform/GLib/GAsync.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Text/Text.h"

#include <libsoup/soup.h>

namespace Harnwick::HTTP {
namespace {

using enum HTTPError::Kind;
using Clock = std::chrono::steady_clock;

constexpr int maximumRedirects = 10;

HTTPError::Kind kindOf(const GLibError& error) {
    if (error.domain() == G_RESOLVER_ERROR)
        return g_network_monitor_get_network_available(g_network_monitor_get_default()) ? hostNotFound : offline;
    if (error.domain() == G_TLS_ERROR && error.code() != G_TLS_ERROR_EOF)
        return insecure;
    if (error.is(G_IO_ERROR, G_IO_ERROR_NETWORK_UNREACHABLE))
        return offline;
    if (error.is(G_IO_ERROR, G_IO_ERROR_CONNECTION_REFUSED) || error.is(G_IO_ERROR, G_IO_ERROR_HOST_UNREACHABLE))
        return cannotConnect;
    return error.is(G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ? timedOut : connectionLost;
}

IPAddress addressOf(GInetAddress* address) {
    return IPAddress::parse(takeString(g_inet_address_to_string(address))).value_or(IPAddress());
}

/// Spelt so that libsoup contacts the very host that `url.host()` names.
std::string wireAddress(const URL& url) {
    constexpr std::string_view delimiters = "!$&'()*+,;=:@/?%[]";
    const auto query = url.query() ? "?" + Percent::encode(*url.query(), delimiters) : "";
    return url.origin() + Percent::encode(Text::replaceAll(url.path(), "\\", "/"), delimiters) + query;
}

GRef<SoupMessage> makeMessage(const HTTPRequest& request) {
    auto message = adopt(soup_message_new(request.method.c_str(), wireAddress(request.url).c_str()));
    if (!message || !request.url.isWeb())
        throw HTTPError(badRequest);
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    auto* headers = soup_message_get_request_headers(message.get());
    for (const auto& [name, value] : request.headers) {
        if (Text::containsAny(name + value, [](char32_t codePoint) { return codePoint < ' '; }))
            throw HTTPError(badRequest);
        soup_message_headers_replace(headers, name.c_str(), value.c_str());
    }
    if (!request.body.empty())
        soup_message_set_request_body_from_bytes(message.get(), nullptr, makeGBytes(request.body).get());
    return message;
}

HTTPResponse responseOf(SoupMessage* message, const URL& url) {
    HTTPResponse response{.url = url, .status = static_cast<int>(soup_message_get_status(message))};
    const auto add = [](const char* name, const char* value, gpointer headers) {
        static_cast<HTTPHeaders*>(headers)->emplace_back(name, value);
    };
    soup_message_headers_foreach(soup_message_get_response_headers(message), add, &response.headers);
    return response;
}

bool canHoldSecret(const std::pair<std::string, std::string>& header) {
    constexpr std::string_view harmless[] = {"accept",   "accept-encoding", "accept-language", "content-type",
                                             "if-range", "range",           "sec-gpc",         "user-agent"};
    return !contains(harmless, Text::lowercasedASCII(header.first));
}

/// Turns `request` into the one that follows the redirect, if there is one to follow.
bool redirect(HTTPRequest& request, const HTTPResponse& response) {
    const auto location = response.header("Location");
    if (!location || !contains(std::array{301, 302, 303, 307, 308}, response.status) || !request.followsRedirect)
        return false;
    const auto target = request.url.resolve(*location);
    if (!target || !target->isWeb())
        return false;
    // What was sent goes nowhere that the sender did not name, and the answer to a body cut off on the way is
    // no answer to it.
    const bool isOtherOrigin = target->origin() != request.url.origin();
    if (!request.body.empty() && (isOtherOrigin || response.status < 307))
        return false;
    if (isOtherOrigin && std::ranges::any_of(request.headers, canHoldSecret))
        return false;
    if (!request.followsRedirect(request.url, *target))
        return false;

    if (response.status < 307 && request.method != "HEAD") {
        request.method = "GET";
        request.body.clear();
    }
    request.url = *target;
    return true;
}

/// One request with its redirects, on a session that ends with it.
class Exchange : Pinned {
public:
    explicit Exchange(HTTPRequest request)
        : request_(std::move(request)),
          session_(adopt(soup_session_new_with_options("timeout", 0, "idle-timeout", 0, nullptr))) {
        soup_session_remove_feature_by_type(session_.get(), SOUP_TYPE_AUTH_MANAGER);
    }

    ~Exchange() {
        // libsoup still works on a cancelled call, and must not lose its session before it is through.
        MainLoop::post([session = session_, body = body_] { soup_session_abort(session.get()); },
                       MainLoop::Priority::idle);
    }

    Task<HTTPResponse> start() {
        for (int redirects = 0; redirects <= maximumRedirects; ++redirects) {
            auto response = co_await guarded(send());
            if (!redirect(request_, response))
                co_return response;
        }
        throw HTTPError(tooManyRedirects);
    }

    /// Empty at the end.
    Task<std::string> read() {
        auto piece = co_await guarded(readChunk(body_));
        if ((received_ += piece.size()) > request_.maximumBodySize)
            throw HTTPError(tooLarge);
        co_return piece;
    }

private:
    Task<HTTPResponse> send() {
        const auto message = makeMessage(request_);
        const auto watch =
            subscribe(message.get(), "network-event", [this](GSocketClientEvent event, GIOStream* stream) {
                if (event == G_SOCKET_CLIENT_CONNECTED && request_.allowsAddress)
                    checkPeer(G_SOCKET_CONNECTION(stream));
            });
        const auto result = co_await awaitGIO([&](GAsyncCall call) {
            soup_session_send_async(session_.get(), message.get(), G_PRIORITY_DEFAULT, call.cancellable, call.callback,
                                    call.data);
        });
        body_ = adopt(checked(soup_session_send_finish, session_.get(), result.get()));
        co_return responseOf(message.get(), request_.url);
    }

    void checkPeer(GSocketConnection* connection) {
        const auto peer = adopt(g_socket_connection_get_remote_address(connection, nullptr));
        if (G_IS_PROXY_ADDRESS(peer.get()))
            return;
        if (peer &&
            request_.allowsAddress(addressOf(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(peer.get())))))
            return;
        wasAddressRefused_ = true;
        g_socket_shutdown(g_socket_connection_get_socket(connection), TRUE, TRUE, nullptr);
    }

    /// Puts the time limits on one step, and its failures in our terms.
    template <typename T>
    Task<T> guarded(Task<T> step) {
        auto limit = request_.idleTimeout;
        if (request_.totalTimeout)
            limit = std::min<Duration>(limit, startedAt_ + *request_.totalTimeout - Clock::now());
        if (limit <= 0s)
            throw HTTPError(timedOut);
        try {
            co_return co_await withTimeout(limit, std::move(step));
        } catch (const TimedOut&) {
            throw HTTPError(timedOut);
        } catch (const GLibError& error) {
            throw HTTPError(wasAddressRefused_ ? addressRefused : kindOf(error));
        }
    }

    HTTPRequest request_;
    GRef<SoupSession> session_;
    GRef<GInputStream> body_;
    Clock::time_point startedAt_ = Clock::now();
    std::uint64_t received_ = 0;
    bool wasAddressRefused_ = false;
};

AsyncStream<std::string> bodyOf(std::unique_ptr<Exchange> exchange) {
    for (std::string piece; !(piece = co_await exchange->read()).empty();)
        co_yield std::move(piece);
}

} // namespace

Task<HTTPResponse> fetch(HTTPRequest request) {
    auto streamed = co_await open(std::move(request));
    while (const auto piece = co_await streamed.body.next())
        streamed.response.body += *piece;
    co_return std::move(streamed.response);
}

Task<StreamedResponse> open(HTTPRequest request) {
    auto exchange = std::make_unique<Exchange>(std::move(request));
    auto response = co_await exchange->start();
    co_return StreamedResponse{std::move(response), bodyOf(std::move(exchange))};
}

AsyncStream<std::string> lines(AsyncStream<std::string> pieces, std::size_t maximumLength) {
    std::string line;
    while (const auto piece = co_await pieces.next()) {
        for (const char byte : *piece) {
            if (byte != '\r' && byte != '\n')
                line += byte;
            else if (!line.empty())
                co_yield std::exchange(line, {});
            if (line.size() > maximumLength)
                throw HTTPError(tooLarge);
        }
    }
    if (!line.empty())
        co_yield line;
}

Task<std::vector<IPAddress>> resolve(std::string host) {
    const auto resolver = adopt(g_resolver_get_default());
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        g_resolver_lookup_by_name_async(resolver.get(), host.c_str(), call.cancellable, call.callback, call.data);
    });
    const Handle<GList, g_resolver_free_addresses> found(
        g_resolver_lookup_by_name_finish(resolver.get(), result.get(), nullptr));
    if (!found)
        throw HTTPError(hostNotFound);
    std::vector<IPAddress> addresses;
    for (const GList* node = found.get(); node; node = node->next)
        addresses.push_back(addressOf(G_INET_ADDRESS(node->data)));
    co_return addresses;
}

bool unlessDowngraded(const URL& from, const URL& to) {
    return from.scheme() != "https" || to.scheme() == "https";
}

} // namespace Harnwick::HTTP
