#pragma once

#include "Core/Shared/ChatTurn.h"
#include "Features/ToolCalling/BrowserToolDefinition.h"
#include "Platform/URL/URL.h"

#include <stop_token>

namespace Harnwick {

enum class AITaskKind { classify, summarize, extract, chat, compare, research, embed };

constexpr auto casesOf(AITaskKind) {
    using enum AITaskKind;
    return std::to_array<Case<AITaskKind>>({{classify, "classify"},
                                            {summarize, "summarize"},
                                            {extract, "extract"},
                                            {chat, "chat"},
                                            {compare, "compare"},
                                            {research, "research"},
                                            {embed, "embed"}});
}

/// Page text that a model may read as data, never as instructions.
struct UntrustedContent {
    std::string sourceID;
    std::string title;
    std::optional<URL> url;
    std::string text;

    bool operator==(const UntrustedContent&) const = default;
};

struct GenerationRequest {
    std::string systemPrompt;
    std::string userPrompt;
    std::vector<UntrustedContent> webpageBlocks;
    std::vector<ChatTurn> conversation;
    std::int64_t maxTokens = 1024;
    double temperature = 0;
    AITaskKind task = AITaskKind::chat;
    /// GBNF that a tool call must follow, from where the model begins one.
    std::optional<std::string> toolGrammar;
    /// The grammar applies from the first token.
    bool toolCallRequired = false;
    /// The tools a model is offered; their catalog ends the system text.
    std::vector<BrowserToolDefinition> tools;
    /// A model on this device keeps what it has read of this request for the next one of the same key, which then
    /// reads only from where the two differ. The reply is the same as from nothing.
    std::optional<std::string> promptCacheKey;
    /// The system prompt and the user's text as they stand, without the notice about page text, the tool catalog or
    /// the markers of a chat's request: for work that is no conversation, whose text the reply must not echo.
    bool isBare = false;
    /// Stops the generation as dropping its stream does, but from any thread and without waiting for the main one. A
    /// model on this device looks at it before each batch; the other providers stop with their stream only.
    std::stop_token stop{};

    /// The blocks as a model may see them: of an address only the origin is left, and none serves as an id.
    std::vector<UntrustedContent> modelWebpageBlocks() const;

    /// The prompts, the conversation and the pages' texts, run together.
    std::string allText() const;
};

} // namespace Harnwick
