#pragma once

#include "Platform/HTTP/HTTP.h"

/// The two ways in which the browser sends requests of its own. Neither has cookies, a cache or stored credentials,
/// and both end a stalled or oversized body with an `HTTPError`.
namespace Harnwick::PrivateHTTP {

class Session {
public:
    enum class Redirects { followed, refused };

    constexpr explicit Session(Redirects redirects) : redirects_(redirects) {}

    Task<HTTPResponse> fetch(HTTPRequest request) const;
    Task<HTTP::StreamedResponse> open(HTTPRequest request) const;

private:
    HTTPRequest withRedirectRule(HTTPRequest request) const;

    Redirects redirects_;
};

/// Follows redirects, by the request's own rule if it has one. A body never follows from HTTPS down to HTTP.
constexpr Session session() {
    return Session(Session::Redirects::followed);
}

/// For services that have no reason to redirect. A redirect is itself the response.
constexpr Session fixedEndpointSession() {
    return Session(Session::Redirects::refused);
}

} // namespace Harnwick::PrivateHTTP
