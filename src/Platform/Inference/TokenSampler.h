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
    Llama::Owned<llama_sampler> chain_;
    bool followsGrammar_ = false;
};

} // namespace Harnwick
