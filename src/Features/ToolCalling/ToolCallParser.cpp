#include "Features/ToolCalling/ToolCallParser.h"

#include "Features/ToolCalling/ToolJSON.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <array>
#include <vector>

namespace Harnwick::ToolCallParser {
namespace {

constexpr std::string_view openTag = "<tool_call>";
constexpr std::string_view closeTag = "</tool_call>";

const JSON* firstMember(const JSON& object, std::initializer_list<std::string_view> keys) {
    for (const auto key : keys) {
        if (const auto member = object.find(key); member != object.end())
            return &*member;
    }
    return nullptr;
}

/// Follows JSON text byte by byte and tells whether a byte stands outside a string.
class StringTracker {
public:
    /// Whether `byte` stands outside a string, a quote that opens or closes one included, before stepping past it.
    bool isOutside(char byte) {
        const bool outside = !isInString_;
        if (isInString_) {
            if (isEscaped_)
                isEscaped_ = false;
            else if (byte == '\\')
                isEscaped_ = true;
            else if (byte == '"')
                isInString_ = false;
        } else if (byte == '"') {
            isInString_ = true;
        }
        return outside && byte != '"';
    }
    bool isInString() const { return isInString_; }

private:
    bool isInString_ = false;
    bool isEscaped_ = false;
};

/// The closing brace of every opening brace that stands outside a string, found in one pass. A walk from such a
/// brace is in the same state as this one, so it ends at the same brace.
std::vector<std::optional<std::size_t>> closesOutsideStrings(std::string_view text) {
    std::vector<std::optional<std::size_t>> closes(text.size());
    std::vector<std::size_t> open;
    StringTracker tracker;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (!tracker.isOutside(text[index]))
            continue;
        if (text[index] == '{') {
            open.push_back(index);
        } else if (text[index] == '}' && !open.empty()) {
            closes[open.back()] = index;
            open.pop_back();
        }
    }
    return closes;
}

/// Whether a walk from the start reaches `offset` outside a string.
std::vector<bool> outsideStrings(std::string_view text) {
    std::vector<bool> outside(text.size());
    StringTracker tracker;
    for (std::size_t index = 0; index < text.size(); ++index) {
        outside[index] = !tracker.isInString();
        tracker.isOutside(text[index]);
    }
    return outside;
}

std::optional<ToolCallRequest> bareCall(std::string& working) {
    const auto closes = closesOutsideStrings(working);
    const auto outside = outsideStrings(working);
    for (auto start = working.find('{'); start != std::string::npos; start = working.find('{', start + 1)) {
        const auto close = outside[start] ? closes[start] : balancedClose(working, start);
        if (!close)
            return std::nullopt;
        const auto candidate = std::string_view(working).substr(start, *close - start + 1);
        // An object that can hold a call opens with a member name; this spares parsing nested braces one by one.
        if (Text::trimStart(candidate.substr(1)).starts_with('"')) {
            if (auto found = call(candidate)) {
                working.erase(start, candidate.size());
                return found;
            }
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ToolCallRequest> call(std::string_view json) {
    const auto object = parseJSON(Text::trim(json));
    if (!object || !object->is_object())
        return std::nullopt;
    const auto* name = firstMember(*object, {"tool", "name", "function"});
    if (!name || !name->is_string())
        return std::nullopt;
    const auto& nameText = name->get_ref<const std::string&>();
    if (nameText.empty() || Text::isLongerThan(nameText, longestName))
        return std::nullopt;

    const auto* arguments = firstMember(*object, {"arguments", "args", "parameters", "input"});
    if (!arguments)
        return ToolCallRequest{.name = nameText, .argumentsJSON = "{}"};
    if (arguments->is_object())
        return ToolCallRequest{.name = nameText, .argumentsJSON = ToolJSON::compact(*arguments)};
    if (arguments->is_string()) {
        const auto& text = arguments->get_ref<const std::string&>();
        const auto inner = parseJSON(text);
        if (inner && inner->is_object())
            return ToolCallRequest{.name = nameText, .argumentsJSON = text};
    }
    return std::nullopt;
}

std::optional<std::size_t> balancedClose(std::string_view text, std::size_t from) {
    int depth = 0;
    StringTracker tracker;
    for (std::size_t index = from; index < text.size(); ++index) {
        if (!tracker.isOutside(text[index]))
            continue;
        if (text[index] == '{') {
            ++depth;
        } else if (text[index] == '}') {
            if (depth == 1)
                return index;
            --depth;
        }
    }
    return std::nullopt;
}

Parsed parse(std::string_view reply) {
    std::string working(reply);
    const auto result = [&](ToolCallRequest found) {
        return Parsed{.call = std::move(found), .text = std::string(Text::trim(working))};
    };

    if (const auto open = working.find(openTag); open != std::string::npos) {
        const auto inner = open + openTag.size();
        if (const auto close = working.find(closeTag, inner); close != std::string::npos) {
            const auto content = working.substr(inner, close - inner);
            working.erase(open, close + closeTag.size() - open);
            if (auto found = call(content))
                return result(std::move(*found));
        }
    }

    for (const std::string_view marker : {"```json", "```JSON", "```"}) {
        const auto open = working.find(marker);
        if (open == std::string::npos)
            continue;
        const auto inner = open + marker.size();
        const auto close = working.find("```", inner);
        if (close == std::string::npos)
            continue;
        if (auto found = call(std::string_view(working).substr(inner, close - inner))) {
            working.erase(open, close + 3 - open);
            return result(std::move(*found));
        }
    }

    if (auto found = bareCall(working))
        return result(std::move(*found));
    return {.call = std::nullopt, .text = std::string(Text::trim(reply))};
}

} // namespace Harnwick::ToolCallParser
