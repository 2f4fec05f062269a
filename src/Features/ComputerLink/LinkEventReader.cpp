#include "Features/ComputerLink/LinkEventReader.h"

#include "Platform/Text/Text.h"

#include <charconv>
#include <stdexcept>

namespace Harnwick {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && std::ranges::equal(text.substr(0, start.size()), start,
                                                             [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

[[noreturn]] void refuse() {
    throw std::runtime_error("The other computer sent an answer that Harnwick cannot read.");
}

} // namespace

std::vector<LinkEventReader::Event> LinkEventReader::feed(std::string_view bytes) {
    std::vector<Event> events;
    if (!status_) {
        const auto kept = std::min(bytes.size(), maximumHeaderBytes + 4 - buffer_.size());
        buffer_.append(bytes.substr(0, kept));
        const auto end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (buffer_.size() >= maximumHeaderBytes + 4)
                refuse();
            return events;
        }
        parseHead(std::string_view(buffer_).substr(0, end));
        auto rest = buffer_.substr(end + 4);
        rest.append(bytes.substr(kept));
        buffer_ = std::move(rest);
    } else {
        if (buffer_.size() + bytes.size() > maximumMessageBytes + 2)
            refuse();
        buffer_.append(bytes);
    }
    if (isEventStream_) {
        readEvents(events);
        if (buffer_.size() > maximumMessageBytes || event_.data.size() > maximumMessageBytes)
            refuse();
    } else {
        body_.append(buffer_);
        buffer_.clear();
        if (body_.size() > contentLength_.value_or(maximumMessageBytes))
            refuse();
    }
    return events;
}

bool LinkEventReader::isComplete() const {
    return status_ && !isEventStream_ && contentLength_ && body_.size() == *contentLength_;
}

void LinkEventReader::parseHead(std::string_view head) {
    const auto lines = Text::split(head, "\r\n");
    const auto statusLine = lines.front();
    int status = 0;
    if (!statusLine.starts_with("HTTP/1.1 ") || statusLine.size() < 12)
        refuse();
    const auto digits = statusLine.substr(9, 3);
    if (std::from_chars(digits.data(), digits.data() + 3, status).ec != std::errc() || status < 100 || status > 599)
        refuse();
    for (const auto line : std::span(lines).subspan(1)) {
        if (startsWithIgnoringCase(line, "Content-Type:"))
            isEventStream_ = Text::trim(line.substr(13)).starts_with("text/event-stream");
        if (startsWithIgnoringCase(line, "Content-Length:")) {
            const auto value = Text::trim(line.substr(15));
            std::size_t length = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), length);
            if (error != std::errc() || end != value.data() + value.size() || length > maximumMessageBytes)
                refuse();
            contentLength_ = length;
        }
    }
    status_ = status;
}

void LinkEventReader::readEvents(std::vector<Event>& events) {
    std::size_t start = 0;
    while (true) {
        const auto end = buffer_.find('\n', start);
        if (end == std::string::npos)
            break;
        auto line = std::string_view(buffer_).substr(start, end - start);
        start = end + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty()) {
            if (!event_.name.empty() || !event_.data.empty())
                events.push_back(std::exchange(event_, {}));
            continue;
        }
        if (line.starts_with("event:"))
            event_.name = Text::trim(line.substr(6));
        else if (line.starts_with("data:")) {
            if (!event_.data.empty())
                event_.data += '\n';
            auto data = line.substr(5);
            if (data.starts_with(' '))
                data.remove_prefix(1);
            event_.data += data;
        }
        // Comments and other fields are skipped.
    }
    buffer_.erase(0, start);
}

} // namespace Harnwick
