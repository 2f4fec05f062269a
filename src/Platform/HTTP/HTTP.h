#pragma once

#include "Platform/Async/AsyncStream.h"
#include "Platform/HTTP/HTTPMessage.h"

/// Requests of the browser's own. They have no cookies, cache or stored credentials and share no connection,
/// so no two can be linked. Cancelling the task, or dropping the stream, closes the connection.
/// Failures throw `HTTPError`.
namespace Harnwick::HTTP {

Task<HTTPResponse> fetch(HTTPRequest);

struct StreamedResponse {
    HTTPResponse response;
    /// Pieces as they arrive.
    AsyncStream<std::string> body;
};

/// Returns as soon as the headers are in.
Task<StreamedResponse> open(HTTPRequest);

/// Regroups pieces into the non-empty lines between CR or LF. A longer line than `maximumLength` is `tooLarge`.
AsyncStream<std::string> lines(AsyncStream<std::string> pieces, std::size_t maximumLength = 4'000'000);

/// The addresses that a host name stands for.
Task<std::vector<IPAddress>> resolve(std::string host);

/// For `HTTPRequest::followsRedirect`: any, except from HTTPS down to HTTP.
bool unlessDowngraded(const URL& from, const URL& to);

} // namespace Harnwick::HTTP
