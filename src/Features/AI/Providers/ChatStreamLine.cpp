#include "Features/AI/Providers/ChatStreamLine.h"

#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

using Format = ChatStreamLine::Format;
using Kind = ChatStreamLine::Kind;

/// The first element of the array `key`, or null.
const JSON& firstOf(const JSON& object, std::string_view key) {
    static const JSON none;
    const auto& array = memberOf(object, key);
    return array.is_array() && !array.empty() ? array.front() : none;
}

std::optional<std::string> pieceOf(const JSON& chunk, Format format) {
    switch (format) {
    case Format::openAI: return memberAs<std::string>(memberOf(firstOf(chunk, "choices"), "delta"), "content");
    case Format::anthropic:
        if (memberAs<std::string>(chunk, "type") != "content_block_delta")
            return std::nullopt;
        return memberAs<std::string>(memberOf(chunk, "delta"), "text");
    case Format::gemini: break;
    }
    return memberAs<std::string>(firstOf(memberOf(firstOf(chunk, "candidates"), "content"), "parts"), "text");
}

/// An error object: Anthropic's event of type "error", or a member "error" anywhere.
std::optional<std::string> failureOf(const JSON& chunk, Format format) {
    if (format == Format::anthropic && memberAs<std::string>(chunk, "type") != "error")
        return std::nullopt;
    const auto& error = memberOf(chunk, "error");
    if (error.is_null())
        return std::nullopt;
    const auto message = error.is_string() ? error.get<std::string>() : memberAs<std::string>(error, "message");
    return std::string(Text::trim(message.value_or("")));
}

} // namespace

ChatStreamLine ChatStreamLine::read(std::string_view line, Format format) {
    auto text = Text::trim(line);
    if (text.starts_with("data:"))
        text = Text::trim(text.substr(5), [](char32_t character) { return character == ' ' || character == '\t'; });
    if (text == "[DONE]")
        return {format == Format::openAI ? Kind::end : Kind::nothing};
    const auto chunk = parseJSON(text);
    if (!chunk || !chunk->is_object())
        return {};
    if (auto message = failureOf(*chunk, format))
        return {Kind::failure, std::move(*message)};
    if (auto piece = pieceOf(*chunk, format))
        return {Kind::piece, std::move(*piece)};
    return {};
}

} // namespace Harnwick
