#include "Features/Privacy/PrivateHTTP.h"

namespace Harnwick::PrivateHTTP {

namespace {

bool anywhere(const URL&, const URL&) {
    return true;
}

} // namespace

Task<HTTPResponse> Session::fetch(HTTPRequest request) const {
    return HTTP::fetch(withRedirectRule(std::move(request)));
}

Task<HTTP::StreamedResponse> Session::open(HTTPRequest request) const {
    return HTTP::open(withRedirectRule(std::move(request)));
}

HTTPRequest Session::withRedirectRule(HTTPRequest request) const {
    if (redirects_ == Redirects::refused)
        request.followsRedirect = nullptr;
    else if (!request.followsRedirect)
        request.followsRedirect = request.body.empty() ? anywhere : HTTP::unlessDowngraded;
    return request;
}

} // namespace Harnwick::PrivateHTTP
