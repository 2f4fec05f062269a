#pragma once

#include "Core/Persistence/Records.h"

#include <span>

/// Calls up a saved prompt by a slash and the slug of its title. Of prompts with the same slug the first counts.
namespace Harnwick::SlashShortcut {

/// "q-a-notes" for "Q&A: notes".
std::string slug(std::string_view title);

/// The prompt that `typed` names, followed by whatever else was typed.
std::optional<std::string> expand(std::string_view typed, std::span<const SavedPrompt>);

/// The slugs that complete the slash word, while nothing else has been typed.
std::vector<std::string> suggestions(std::string_view typed, std::span<const SavedPrompt>);

} // namespace Harnwick::SlashShortcut
