#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Harnwick {

/// One request of the link's HTTP/1.1, from bytes that come in any pieces. Lengths are capped before anything is
/// kept: a connection can make the host hold no more than the caps.
class LinkRequestParser {
public:
    static constexpr std::size_t maximumHeaderBytes = 16 * 1024;
    static constexpr std::size_t maximumBodyBytes = 16 * 1024 * 1024;

    enum class State { incomplete, complete, bad, tooLarge };

    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };

    /// Bytes after a complete request are ignored: the link has one request per connection.
    State feed(std::string_view bytes);
    State state() const { return state_; }
    /// Once complete.
    const Request& request() const { return request_; }

private:
    bool parseRequestLine(std::string_view line);
    State parseHead(std::string_view head);

    State state_ = State::incomplete;
    std::string buffer_;
    bool hasHead_ = false;
    std::size_t bodyLength_ = 0;
    Request request_;
};

} // namespace Harnwick
