#include "Features/Assistant/SavedPromptService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

constexpr std::size_t derivedTitleLength = 40;

std::vector<SavedPrompt> SavedPromptService::all() const {
    return prompts_.newestFirst(&SavedPrompt::updatedAt).all();
}

SavedPrompt SavedPromptService::save(std::string_view title, std::string_view body) {
    body = Text::trim(body);
    if (body.empty())
        throw HarnwickError::storage("Prompt body is empty");
    if (Text::isBlank(title))
        title = Text::prefix(body, derivedTitleLength);
    return prompts_.insert({.title = std::string(title), .body = std::string(body)});
}

void SavedPromptService::remove(const SavedPrompt& prompt) {
    prompts_.remove(prompt);
}

} // namespace Harnwick
