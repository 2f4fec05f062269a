#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// Reads what the host answers: the head of its HTTP/1.1 response, then either a body or server-sent events, from
/// bytes that come in any pieces. Throws `std::runtime_error` for what no host of ours sends, with the same caps as
/// the host's own.
class LinkEventReader {
public:
    static constexpr std::size_t maximumHeaderBytes = 16 * 1024;
    /// Of a body, and of one event.
    static constexpr std::size_t maximumMessageBytes = 16 * 1024 * 1024;

    struct Event {
        std::string name;
        std::string data;

        bool operator==(const Event&) const = default;
    };

    /// The events that these bytes complete.
    std::vector<Event> feed(std::string_view bytes);

    /// Once the head is in.
    std::optional<int> status() const { return status_; }
    bool isEventStream() const { return isEventStream_; }
    /// The body of a response that is no event stream, once `isComplete`.
    const std::string& body() const { return body_; }
    /// The body has its length: the connection can end.
    bool isComplete() const;

private:
    void parseHead(std::string_view head);
    void readEvents(std::vector<Event>& events);

    std::string buffer_;
    std::optional<int> status_;
    bool isEventStream_ = false;
    std::optional<std::size_t> contentLength_;
    std::string body_;
    Event event_;
};

} // namespace Harnwick
