#pragma once

#include "Platform/Base/Date.h"
#include "Platform/URL/Host.h"
#include "Platform/URL/URL.h"

#include <functional>
#include <stdexcept>

namespace Harnwick {

using HTTPHeaders = std::vector<std::pair<std::string, std::string>>;

struct HTTPRequest {
    URL url;
    std::string method = "GET";
    HTTPHeaders headers;
    std::string body;

    /// The longest silence that is borne.
    Duration idleTimeout = 60s;
    /// For the whole exchange, with its redirects and its body.
    std::optional<Duration> totalTimeout;
    /// Counted after decompression.
    std::uint64_t maximumBodySize = 32'000'000;

    /// Asked before each redirect. When it is unset or says no, the redirect itself is the response. It is not asked,
    /// and the redirect is the response, when the request has a body and the redirect goes to another origin or would
    /// drop the body (any but 307 and 308), and when it has a header that can hold a secret, such as a key, and the
    /// redirect goes to another origin.
    std::function<bool(const URL& from, const URL& to)> followsRedirect;
    /// Asked for the address that is really connected to, before anything is sent. With a proxy there is none.
    std::function<bool(const IPAddress&)> allowsAddress;
};

struct HTTPResponse {
    /// Where the answer came from, after any redirects.
    URL url;
    int status = 0;
    HTTPHeaders headers;
    /// Empty when the body is streamed.
    std::string body;

    bool isSuccess() const { return status >= 200 && status < 300; }
    std::optional<std::string> header(std::string_view name) const;
    /// In lower case and without parameters; empty when none was given.
    std::string mimeType() const;
    std::optional<std::uint64_t> contentLength() const;
    /// Where a redirect points, resolved against `url`; none for an answer that is no redirect or names no address.
    std::optional<URL> redirectTarget() const;
};

/// A request that got no whole answer; a status such as 404 is no error. Its text is a sentence for the user.
class HTTPError : public std::runtime_error {
public:
    enum class Kind {
        badRequest,
        offline,
        hostNotFound,
        cannotConnect,
        insecure,
        addressRefused,
        connectionLost,
        timedOut,
        tooLarge,
        tooManyRedirects,
    };

    explicit HTTPError(Kind);

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace Harnwick
