#include "Features/AI/LLMProvider.h"

#include "Features/AI/Prompt/SystemPrompts.h"

namespace Harnwick {

void GenerationEvent::applyTo(std::string& answer) const {
    if (kind == Kind::token)
        answer += text;
    else if (kind != Kind::toolCall)
        answer = text;
}

Task<std::string> collectText(GenerationStream stream) {
    std::string text;
    while (const auto event = co_await stream.next())
        event->applyTo(text);
    co_return text;
}

Task<GenerationResult> LLMProvider::generate(GenerationRequest request) {
    auto text = co_await collectText(streamGenerate(std::move(request)));
    co_return GenerationResult{std::move(text), descriptor_.location, descriptor_.displayName};
}

Task<std::string> LLMProvider::summarize(UntrustedContent content, std::string style, std::int64_t maxTokens,
                                         double temperature) {
    return collectText(streamGenerate({
        .systemPrompt = std::string(SystemPrompts::assistant()),
        .userPrompt = "Summarize (" + style + ").",
        .webpageBlocks = {std::move(content)},
        .maxTokens = maxTokens,
        .temperature = temperature,
        .task = AITaskKind::summarize,
    }));
}

} // namespace Harnwick
