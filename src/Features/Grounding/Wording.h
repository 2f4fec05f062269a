#pragma once

#include "Platform/Base/Containers.h"

#include <array>
#include <initializer_list>
#include <optional>

/// How the grounding rules look at the words of a text. Like the rest of this module, callable from any thread.
namespace Harnwick::Wording {

inline constexpr std::array<std::string_view, 12> months = {
    "january", "february", "march",     "april",   "may",      "june",
    "july",    "august",   "september", "october", "november", "december",
};

/// The runs of letters and digits, in lower case.
std::vector<std::string> words(std::string_view text);

/// The content words: no short or common ones, and without a plural "s".
StringSet terms(std::string_view text);

/// How many of `terms` are also terms of `text`.
std::size_t sharedTerms(std::string_view text, const StringSet& terms);

/// Whether a line is a run of month links, such as a blog's archive menu.
bool isCalendarNavigation(std::string_view line);

bool containsAny(std::string_view text, std::initializer_list<std::string_view> phrases);

/// A page's text, fit to be pasted into an answer: as Markdown it could pass off a link of its own as a citation.
std::string withoutLinks(std::string_view copiedText);
/// The text as it was before `withoutLinks`.
std::string asCopied(std::string_view pastedText);

} // namespace Harnwick::Wording
