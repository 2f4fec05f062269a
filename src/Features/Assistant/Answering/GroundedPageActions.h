#pragma once

#include "Core/Page/PageContent.h"
#include "Features/AI/PageAIAction.h"

/// Page actions that are answered by extraction, without a model. What finds nothing says so, and does not guess.
namespace Harnwick::GroundedPageActions {

/// None for an action that needs a model.
std::optional<std::string> directAnswer(PageAIAction, const PageContent&);

/// Five of the page's own sentences as a list; none when it has no sentences.
std::optional<std::string> keyPoints(const PageContent&);

} // namespace Harnwick::GroundedPageActions
