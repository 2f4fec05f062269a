#include "Features/ComputerLink/LinkRequestParser.h"

#include "Platform/Text/Text.h"

#include <charconv>

namespace Harnwick {
namespace {

bool isToken(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c > ' ' && c < 127; });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::ranges::equal(a, b, [](char x, char y) { return (x | 0x20) == (y | 0x20); });
}

} // namespace

LinkRequestParser::State LinkRequestParser::feed(std::string_view bytes) {
    if (state_ != State::incomplete)
        return state_;
    std::string rest;
    if (!hasHead_) {
        const auto kept = std::min(bytes.size(), maximumHeaderBytes + 4 - buffer_.size());
        const auto before = buffer_.size();
        buffer_.append(bytes.substr(0, kept));
        const auto end = buffer_.find("\r\n\r\n");
        // Lines end in CR LF. A line that ends in LF or CR alone would never end the head: it is refused at once. A CR
        // that came last in the bytes before is looked at again with what follows it.
        const auto headEnd = end == std::string::npos ? buffer_.size() : end + 4;
        for (auto index = before == 0 ? 0 : before - 1; index < headEnd; ++index) {
            const bool bareLF = buffer_[index] == '\n' && (index == 0 || buffer_[index - 1] != '\r');
            const bool bareCR = buffer_[index] == '\r' && index + 1 < buffer_.size() && buffer_[index + 1] != '\n';
            if (bareLF || bareCR)
                return state_ = State::bad;
        }
        // Nor does a request line that cannot be read wait for the rest of the head.
        if (const auto lineEnd = buffer_.find("\r\n"); lineEnd != std::string::npos && lineEnd + 2 > before &&
                                                       !parseRequestLine(std::string_view(buffer_).substr(0, lineEnd)))
            return state_ = State::bad;
        if (end == std::string::npos)
            return state_ = buffer_.size() >= maximumHeaderBytes + 4 ? State::tooLarge : State::incomplete;
        if (end > maximumHeaderBytes)
            return state_ = State::tooLarge;
        if (state_ = parseHead(std::string_view(buffer_).substr(0, end)); state_ != State::incomplete)
            return state_;
        rest = buffer_.substr(end + 4);
        rest.append(bytes.substr(kept));
        bytes = rest;
        hasHead_ = true;
        buffer_.clear();
    }
    buffer_.append(bytes.substr(0, bodyLength_ - buffer_.size()));
    if (buffer_.size() < bodyLength_)
        return state_;
    request_.body = std::exchange(buffer_, {});
    return state_ = State::complete;
}

bool LinkRequestParser::parseRequestLine(std::string_view line) {
    const auto parts = Text::split(line, " ");
    if (parts.size() != 3 || !isToken(parts[0]) || !parts[1].starts_with('/') || !isToken(parts[1]) ||
        parts[2] != "HTTP/1.1")
        return false;
    request_.method = std::string(parts[0]);
    request_.path = std::string(parts[1]);
    return true;
}

LinkRequestParser::State LinkRequestParser::parseHead(std::string_view head) {
    const auto lineEnd = head.find("\r\n");
    if (!parseRequestLine(head.substr(0, lineEnd)))
        return State::bad;

    std::optional<std::size_t> length;
    auto fields = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);
    while (!fields.empty()) {
        const auto end = fields.find("\r\n");
        const auto line = fields.substr(0, end);
        fields = end == std::string_view::npos ? std::string_view() : fields.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return State::bad;
        const auto name = line.substr(0, colon);
        const auto value = Text::trim(line.substr(colon + 1));
        if (equalsIgnoringCase(name, "Transfer-Encoding"))
            return State::bad;
        if (!equalsIgnoringCase(name, "Content-Length"))
            continue;
        std::size_t number = 0;
        const auto [end2, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        if (value.empty() || error == std::errc::result_out_of_range)
            return value.empty() ? State::bad : State::tooLarge;
        if (error != std::errc() || end2 != value.data() + value.size() || (length && *length != number))
            return State::bad;
        length = number;
    }
    if (length > maximumBodyBytes)
        return State::tooLarge;
    bodyLength_ = length.value_or(0);
    return State::incomplete;
}

} // namespace Harnwick
