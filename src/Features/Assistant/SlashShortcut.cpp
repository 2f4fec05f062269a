#include "Features/Assistant/SlashShortcut.h"

#include "Features/Grounding/Wording.h"
#include "Platform/Text/Text.h"

namespace Harnwick::SlashShortcut {

namespace {

std::string nameOf(std::string_view slashWord) {
    return Text::normalized(Text::lowercased(slashWord.substr(1)));
}

} // namespace

std::string slug(std::string_view title) {
    return Text::join(Wording::words(title), "-");
}

std::optional<std::string> expand(std::string_view typed, std::span<const SavedPrompt> prompts) {
    typed = Text::trim(typed);
    if (!typed.starts_with('/'))
        return std::nullopt;
    const auto slashWord = Text::words(typed).front();
    const auto name = nameOf(slashWord);
    const auto prompt = std::ranges::find(prompts, name, [](const SavedPrompt& each) { return slug(each.title); });
    if (name.empty() || prompt == prompts.end())
        return std::nullopt;
    const auto rest = Text::trim(typed.substr(slashWord.size()));
    return rest.empty() ? prompt->body : Text::join({prompt->body, rest}, "\n\n");
}

std::vector<std::string> suggestions(std::string_view typed, std::span<const SavedPrompt> prompts) {
    if (!typed.starts_with('/') || Text::containsAny(typed, Text::isWhitespace))
        return {};
    return filtered(
        mapped(prompts, [](const SavedPrompt& prompt) { return slug(prompt.title); }),
        [start = nameOf(typed)](const std::string& name) { return !name.empty() && name.starts_with(start); });
}

} // namespace Harnwick::SlashShortcut
