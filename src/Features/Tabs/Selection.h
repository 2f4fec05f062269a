#pragma once

#include "Platform/Base/Enumeration.h"

#include <string>

namespace Harnwick {

/// What the assistant offers to do with selected text.
enum class SelectionMenuItem { ask, explain, summarize, translate, define, factCheck, saveNote };

constexpr auto casesOf(SelectionMenuItem) {
    using enum SelectionMenuItem;
    return std::to_array<Case<SelectionMenuItem>>({
        {ask, "ask", "Ask about this"},
        {explain, "explain", "Explain"},
        {summarize, "summarize", "Summarize"},
        {translate, "translate", "Translate"},
        {define, "define", "Define simply"},
        {factCheck, "factCheck", "Fact check"},
        {saveNote, "saveNote", "Save as note"},
    });
}

namespace SelectionAI {

inline constexpr std::size_t evidenceMinimumLength = 40;

/// On one line and bounded; none when it is too short to ask about.
std::optional<std::string> normalized(std::string_view text);

} // namespace SelectionAI

} // namespace Harnwick
