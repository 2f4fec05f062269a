#pragma once

#include "Features/AI/LLMProvider.h"

namespace Harnwick {

struct MockLLMBehavior {
    enum class Kind { scripted, normal, slow, error, overflow, toolCall, brief };

    Kind kind = Kind::normal;
    /// The answers of `scripted` in turn; the last one repeats.
    std::vector<std::string> script{};

    static MockLLMBehavior scripted(std::vector<std::string> answers) { return {Kind::scripted, std::move(answers)}; }
};

/// The demo assistant, which stands in when there is no model and says so in every answer.
class MockLLMProvider : public LLMProvider {
public:
    static constexpr std::string_view id = "mock.demo";

    explicit MockLLMProvider(MockLLMBehavior behavior = {});

    /// Starts a script from its beginning.
    void setBehavior(MockLLMBehavior behavior);

    GenerationStream streamGenerate(GenerationRequest request) override;

private:
    std::string nextScriptedAnswer();

    MockLLMBehavior behavior_;
    std::size_t scriptIndex_ = 0;
};

} // namespace Harnwick
