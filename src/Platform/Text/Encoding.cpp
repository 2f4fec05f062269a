#include "Platform/Text/Encoding.h"

#include <charconv>
#include <cstdint>

namespace Harnwick {
namespace {

constexpr std::string_view base64Digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string Base64::encode(std::string_view bytes) {
    std::string text;
    std::uint32_t bits = 0;
    int pending = 0;
    for (const unsigned char byte : bytes) {
        bits = bits << 8 | byte;
        for (pending += 8; pending >= 6; pending -= 6)
            text += base64Digits[bits >> (pending - 6) & 63];
    }
    if (pending > 0)
        text += base64Digits[bits << (6 - pending) & 63];
    return text.append((4 - text.size() % 4) % 4, '=');
}

std::optional<std::string> Base64::decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    text.remove_suffix(text.ends_with("==") ? 2 : text.ends_with('=') ? 1 : 0);
    std::string bytes;
    std::uint32_t bits = 0;
    int pending = 0;
    for (const char digit : text) {
        const auto value = base64Digits.find(digit);
        if (value == std::string_view::npos)
            return std::nullopt;
        bits = bits << 6 | value;
        if (pending += 6; pending >= 8)
            bytes += static_cast<char>(bits >> (pending -= 8));
    }
    return bytes;
}

std::string Hex::encode(std::string_view bytes) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::string text;
    for (const unsigned char byte : bytes)
        text += {digits[byte >> 4], digits[byte & 15]};
    return text;
}

std::optional<std::string> Hex::decode(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (const char* pair = text.begin(); pair != text.end(); pair += 2) {
        std::uint8_t byte = 0;
        if (std::from_chars(pair, pair + 2, byte, 16).ptr != pair + 2)
            return std::nullopt;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

} // namespace Harnwick
