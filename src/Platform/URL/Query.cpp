#include "Platform/URL/Query.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Encoding.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

bool isUnreserved(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

struct Unescaped {
    std::string bytes;
    bool hadBrokenEscape = false;
};

Unescaped unescape(std::string_view text) {
    Unescaped result;
    while (const auto halves = Text::splitOnce(text, "%")) {
        result.bytes += halves->first;
        const auto byte = Hex::decode(halves->second.substr(0, 2)).value_or("");
        result.bytes += byte.empty() ? "%" : byte;
        result.hadBrokenEscape |= byte.empty();
        text = halves->second.substr(2 * byte.size());
    }
    result.bytes += text;
    return result;
}

} // namespace

std::string Percent::encode(std::string_view text, std::string_view keep) {
    std::string result;
    for (const char byte : text) {
        if (isUnreserved(byte) || contains(keep, byte))
            result += byte;
        else
            fmt::format_to(std::back_inserter(result), "%{:02X}", static_cast<unsigned char>(byte));
    }
    return result;
}

std::optional<std::string> Percent::decode(std::string_view text) {
    auto [bytes, hadBrokenEscape] = unescape(text);
    if (hadBrokenEscape || contains(bytes, '\0') || !Text::isValidUTF8(bytes))
        return std::nullopt;
    return bytes;
}

std::string Percent::decodeBytes(std::string_view text) {
    return unescape(text).bytes;
}

std::vector<QueryItem> Query::parse(std::string_view query) {
    if (query.empty())
        return {};
    return mapped(Text::split(query, "&"), [](std::string_view item) {
        const auto halves = Text::splitOnce(item, "=");
        const auto name = halves ? halves->first : item;
        return QueryItem{Percent::decode(name).value_or(std::string(name)),
                         halves ? Percent::decode(halves->second) : std::nullopt};
    });
}

std::string Query::build(const std::vector<QueryItem>& items) {
    const auto encode = [](const QueryItem& item) {
        return Percent::encode(item.name) + (item.value ? "=" + Percent::encode(*item.value) : "");
    };
    return Text::join(mapped(items, encode), "&");
}

} // namespace Harnwick
