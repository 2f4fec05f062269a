#pragma once

#include "Features/AI/GenerationRequest.h"
#include "Platform/Inference/LanguageModel.h"

namespace Harnwick::PromptBuilder {

/// The system message, the conversation and the user's request. Page text is only ever in the last, in marked blocks
/// that it cannot close.
/// The request's system prompt, the notice about page text, and the catalog of the request's tools last; a bare
/// request's system prompt alone.
std::string systemText(const GenerationRequest& request);

std::vector<ChatMessage> messageTurns(const GenerationRequest& request);

} // namespace Harnwick::PromptBuilder
