#include "Platform/JSON/JSONReader.h"

#include "Platform/Text/Text.h"

#include <charconv>
#include <cmath>

namespace Harnwick {
namespace {

/// A string that grows past this takes its room for the rest of the text at once: growing by doubling would hold the
/// old copy beside the new one, half as much again as the string.
constexpr std::size_t longString = 1 << 20;
constexpr unsigned replacementCharacter = 0xFFFD;

[[noreturn]] void fail() {
    throw JSONReader::Error();
}

bool isSpace(int byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

bool isDigit(int byte) {
    return byte >= '0' && byte <= '9';
}

} // namespace

JSONReader::JSONReader(std::function<std::string_view()> more, std::size_t lengthBound)
    : more_(std::move(more)), lengthBound_(lengthBound) {}

bool JSONReader::refill() {
    if (isAtEnd_)
        return false;
    consumed_ += piece_.size();
    piece_ = more_();
    position_ = 0;
    isAtEnd_ = piece_.empty();
    return !isAtEnd_;
}

int JSONReader::peekByte() {
    if (position_ == piece_.size() && !refill())
        return -1;
    return static_cast<unsigned char>(piece_[position_]);
}

int JSONReader::nextByte() {
    const auto byte = peekByte();
    if (byte < 0)
        fail();
    ++position_;
    return byte;
}

void JSONReader::skipSpace() {
    if (!hasStarted_) {
        hasStarted_ = true;
        if (peekByte() == 0xEF) {
            ++position_;
            if (nextByte() != 0xBB || nextByte() != 0xBF)
                fail();
        }
    }
    while (isSpace(peekByte()))
        ++position_;
}

void JSONReader::expect(char byte) {
    if (nextByte() != static_cast<unsigned char>(byte))
        fail();
}

void JSONReader::expectLiteral(std::string_view word) {
    for (const char byte : word)
        expect(byte);
}

JSONReader::Kind JSONReader::peek() {
    skipSpace();
    switch (const auto byte = peekByte()) {
    case '{': return Kind::object;
    case '[': return Kind::array;
    case '"': return Kind::string;
    case 't':
    case 'f': return Kind::boolean;
    case 'n': return Kind::null;
    default:
        if (byte == '-' || isDigit(byte))
            return Kind::number;
        fail();
    }
}

void JSONReader::beginObject() {
    if (peek() != Kind::object || hasElements_.size() == maximumDepth)
        fail();
    ++position_;
    hasElements_.push_back(false);
}

std::optional<std::string> JSONReader::nextKey() {
    skipSpace();
    auto byte = peekByte();
    if (byte == '}') {
        ++position_;
        hasElements_.pop_back();
        return std::nullopt;
    }
    if (hasElements_.back()) {
        if (byte != ',')
            fail();
        ++position_;
        skipSpace();
        byte = peekByte();
    }
    if (byte != '"')
        fail();
    hasElements_.back() = true;
    std::string key;
    readString(&key);
    skipSpace();
    expect(':');
    return key;
}

void JSONReader::beginArray() {
    if (peek() != Kind::array || hasElements_.size() == maximumDepth)
        fail();
    ++position_;
    hasElements_.push_back(false);
}

bool JSONReader::nextElement() {
    skipSpace();
    if (peekByte() == ']') {
        ++position_;
        hasElements_.pop_back();
        return false;
    }
    if (hasElements_.back())
        expect(',');
    hasElements_.back() = true;
    return true;
}

std::string JSONReader::string() {
    if (peek() != Kind::string)
        fail();
    std::string text;
    readString(&text);
    return text;
}

std::optional<std::int64_t> JSONReader::integer() {
    if (peek() != Kind::number)
        fail();
    std::string token;
    readNumber(&token);
    const auto* const first = token.data();
    const auto* const last = first + token.size();
    if (token.find_first_of(".eE") == std::string::npos) {
        std::int64_t whole = 0;
        const auto [end, error] = std::from_chars(first, last, whole);
        return error == std::errc() && end == last ? std::optional(whole) : std::nullopt;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(first, last, number);
    if (error != std::errc() || end != last || number != std::trunc(number) || std::abs(number) >= 0x1p63)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}

void JSONReader::null() {
    if (peek() != Kind::null)
        fail();
    expectLiteral("null");
}

void JSONReader::skip() {
    switch (peek()) {
    case Kind::null: expectLiteral("null"); break;
    case Kind::boolean: expectLiteral(peekByte() == 't' ? "true" : "false"); break;
    case Kind::number: readNumber(nullptr); break;
    case Kind::string: readString(nullptr); break;
    case Kind::array:
        beginArray();
        while (nextElement())
            skip();
        break;
    case Kind::object:
        beginObject();
        while (nextKey())
            skip();
        break;
    }
}

void JSONReader::end() {
    skipSpace();
    if (peekByte() >= 0 || !hasElements_.empty())
        fail();
}

void JSONReader::readString(std::string* into) {
    ++position_;
    bool hasRoom = false;
    for (;;) {
        if (position_ == piece_.size() && !refill())
            fail();
        // The run of bytes that stand for themselves.
        const auto start = position_;
        while (position_ < piece_.size()) {
            const auto byte = static_cast<unsigned char>(piece_[position_]);
            if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\')
                break;
            ++position_;
        }
        if (into) {
            if (!hasRoom && into->size() + (position_ - start) >= longString && lengthBound_ > 0) {
                hasRoom = true;
                const auto read = consumed_ + position_;
                into->reserve(into->size() + (position_ - start) + (lengthBound_ > read ? lengthBound_ - read : 0));
            }
            into->append(piece_.substr(start, position_ - start));
        }
        if (position_ == piece_.size())
            continue;
        const auto byte = static_cast<unsigned char>(piece_[position_++]);
        if (byte == '"')
            return;
        if (byte == '\\')
            readEscape(into);
        else if (byte >= 0x80)
            readMultibyte(byte, into);
        else
            fail();
    }
}

void JSONReader::readNumber(std::string* into) {
    const auto take = [&] {
        if (into)
            *into += static_cast<char>(peekByte());
        ++position_;
    };
    const auto takeDigits = [&] {
        if (!isDigit(peekByte()))
            fail();
        while (isDigit(peekByte()))
            take();
    };
    if (peekByte() == '-')
        take();
    if (peekByte() == '0')
        take();
    else
        takeDigits();
    if (peekByte() == '.') {
        take();
        takeDigits();
    }
    if (peekByte() == 'e' || peekByte() == 'E') {
        take();
        if (peekByte() == '+' || peekByte() == '-')
            take();
        takeDigits();
    }
}

unsigned JSONReader::readHexQuad() {
    unsigned value = 0;
    for (int index = 0; index < 4; ++index) {
        const auto byte = nextByte();
        unsigned digit = 0;
        if (isDigit(byte))
            digit = static_cast<unsigned>(byte - '0');
        else if (byte >= 'a' && byte <= 'f')
            digit = static_cast<unsigned>(byte - 'a' + 10);
        else if (byte >= 'A' && byte <= 'F')
            digit = static_cast<unsigned>(byte - 'A' + 10);
        else
            fail();
        value = value * 16 + digit;
    }
    return value;
}

void JSONReader::readEscape(std::string* into) {
    std::string ignored;
    auto& out = into ? *into : ignored;
    auto letter = nextByte();
    for (;;) {
        switch (letter) {
        case '"':
        case '\\':
        case '/': out += static_cast<char>(letter); return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: fail();
        }
        auto unit = readHexQuad();
        for (;;) {
            if (unit < 0xD800 || unit > 0xDFFF) {
                Text::append(out, unit);
                return;
            }
            if (unit >= 0xDC00 || peekByte() != '\\') {
                Text::append(out, replacementCharacter);
                return;
            }
            // A leading half, which pairs only with a trailing half in the very next escape.
            ++position_;
            letter = nextByte();
            if (letter != 'u') {
                Text::append(out, replacementCharacter);
                break;
            }
            const auto next = readHexQuad();
            if (next >= 0xDC00 && next <= 0xDFFF) {
                Text::append(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                return;
            }
            Text::append(out, replacementCharacter);
            unit = next;
        }
    }
}

void JSONReader::readMultibyte(unsigned char lead, std::string* into) {
    // The well-formed sequences of UTF-8: no overlong forms, no surrogates, nothing beyond U+10FFFF.
    int count = 0;
    int low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        fail();
    }
    if (into)
        *into += static_cast<char>(lead);
    for (int index = 0; index < count; ++index) {
        const auto byte = nextByte();
        if (byte < low || byte > high)
            fail();
        if (into)
            *into += static_cast<char>(byte);
        low = 0x80;
        high = 0xBF;
    }
}

} // namespace Harnwick
