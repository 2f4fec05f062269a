#include "Platform/HTTP/HTTPMessage.h"

#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

const char* sentenceFor(HTTPError::Kind kind) {
    using enum HTTPError::Kind;
    switch (kind) {
    case badRequest: return "The address or a header of the request isn’t valid.";
    case offline: return "You appear to be offline.";
    case hostNotFound: return "The server couldn’t be found.";
    case cannotConnect: return "Couldn’t connect to the server.";
    case insecure: return "A secure connection to the server couldn’t be made.";
    case addressRefused: return "The server’s address isn’t allowed.";
    case timedOut: return "The request timed out.";
    case tooLarge: return "The server’s answer is too large.";
    case tooManyRedirects: return "The server redirected too many times.";
    case connectionLost: break;
    }
    return "The connection was lost.";
}

} // namespace

std::optional<std::string> HTTPResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (Text::equalsIgnoringASCIICase(key, name))
            return value;
    }
    return std::nullopt;
}

std::string HTTPResponse::mimeType() const {
    const auto type = header("Content-Type").value_or("");
    return Text::lowercasedASCII(Text::trim(Text::split(type, ";").front()));
}

std::optional<std::uint64_t> HTTPResponse::contentLength() const {
    const auto length = Text::toInteger(header("Content-Length").value_or(""));
    return length >= 0 ? length : std::nullopt;
}

std::optional<URL> HTTPResponse::redirectTarget() const {
    const auto location = header("Location");
    if (status < 300 || status > 399 || !location)
        return std::nullopt;
    return url.resolve(*location);
}

HTTPError::HTTPError(Kind kind) : std::runtime_error(sentenceFor(kind)), kind_(kind) {}

} // namespace Harnwick
