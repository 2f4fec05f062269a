#pragma once

#include "Platform/Inference/ModelContext.h"

namespace Harnwick {

/// Picks the tokens of one generation. It must not outlive its model.
class TokenSampler {
public:
    struct Grammar {
        /// GBNF with the start rule "root".
        std::string rules;
        /// When set, the text is free until it matches this pattern; the grammar applies from its first group on.
        std::optional<std::string> trigger;
    };

    /// Close to a temperature of zero it always takes the likeliest token. A grammar that llama.cpp rejects is left
    /// out.
    TokenSampler(const LanguageModel& model, double temperature, const std::optional<Grammar>& grammar);

    bool followsGrammar() const { return followsGrammar_; }

    /// The token that follows what `context` has read. Nothing when the grammar admits none.
    std::optional<ModelToken> next(ModelContext& context);

private:
    /// At temperature zero under a grammar: the likeliest token if the grammar admits it, which is the common case and
    /// asks the grammar about one token; otherwise the likeliest that it admits. The same token as the full pass.
    std::optional<ModelToken> nextGreedyUnderGrammar(ModelContext& context);

    Llama::Owned<llama_sampler> chain_;
    /// Set in place of the chain when a greedy choice is held to a grammar.
    Llama::Owned<llama_sampler> grammar_;
    bool followsGrammar_ = false;
};

} // namespace Harnwick
