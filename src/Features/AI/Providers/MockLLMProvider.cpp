#include "Features/AI/Providers/MockLLMProvider.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

std::string simulatedReply(const GenerationRequest& request) {
    if (request.webpageBlocks.empty())
        return "DEMO MODE. No on-device model is loaded, so this is a simulated answer. " + request.userPrompt;
    std::vector<std::string> titles, excerpts, sources;
    for (const auto& block : request.webpageBlocks) {
        titles.push_back(block.title);
        excerpts.emplace_back(Text::prefix(block.text, 280));
        sources.push_back(fmt::format("Source {} — {}", titles.size(), block.title));
    }
    return fmt::format("DEMO MODE — this is not local model inference. Install a local model.\n\nYou asked: {}\n\n"
                       "I only used the extracted text from: {}.\n\nExcerpt:\n{}\n\nSources:\n{}",
                       request.userPrompt, Text::join(titles, ", "), Text::join(excerpts, "\n\n"),
                       Text::join(sources, "\n"));
}

GenerationStream wordByWord(std::string reply, Duration pause) {
    for (std::string separator; const auto word : Text::split(reply, " ")) {
        co_yield GenerationEvent::token(std::exchange(separator, " ").append(word));
        co_await sleepFor(pause);
    }
    co_yield GenerationEvent::finished(std::string(Text::trim(reply)));
}

GenerationStream atOnce(GenerationEvent first, std::string answer) {
    co_yield first;
    co_yield GenerationEvent::finished(answer);
}

GenerationStream failing(HarnwickError error) {
    throw error;
    co_return;
}

std::int64_t roughTokenCount(const GenerationRequest& request) {
    std::int64_t tokens = 0;
    for (const auto& block : request.webpageBlocks)
        tokens += Text::count(block.text) / 4;
    return tokens;
}

} // namespace

MockLLMProvider::MockLLMProvider(MockLLMBehavior behavior)
    : LLMProvider({.id = std::string(id),
                   .displayName = "Demo Assistant",
                   .location = InferenceLocation::demo,
                   .contextLength = 8192,
                   .quantization = "n/a",
                   .tokensPerSecondEstimate = 80,
                   .parameters = "0"}),
      behavior_(std::move(behavior)) {}

void MockLLMProvider::setBehavior(MockLLMBehavior behavior) {
    behavior_ = std::move(behavior);
    scriptIndex_ = 0;
}

GenerationStream MockLLMProvider::streamGenerate(GenerationRequest request) {
    using enum MockLLMBehavior::Kind;
    switch (behavior_.kind) {
    case normal:
    case slow: return wordByWord(simulatedReply(request), behavior_.kind == slow ? 120ms : 12ms);
    case error: return failing(HarnwickError::modelUnavailable("Demo"));
    case overflow: return failing(HarnwickError::contextTooLarge(roughTokenCount(request)));
    case toolCall:
        return atOnce({GenerationEvent::Kind::toolCall, "extractPage", R"({"url":"about:blank"})"},
                      "Tool call requested in demo mode; the agent did not execute it.");
    case brief:
    case scripted: break;
    }
    const auto answer = behavior_.kind == brief ? "ok" : nextScriptedAnswer();
    return atOnce(GenerationEvent::token(answer), answer);
}

std::string MockLLMProvider::nextScriptedAnswer() {
    const auto& script = behavior_.script;
    return script.empty() ? "" : script[std::min(scriptIndex_++, script.size() - 1)];
}

} // namespace Harnwick
