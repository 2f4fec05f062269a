#include "Platform/Inference/TokenSampler.h"

#include "Platform/Inference/Llama.h"

#include <random>

namespace Harnwick {
namespace {

constexpr double greedyTemperature = 0.05;
constexpr int topK = 40;
constexpr float topP = 0.9f;
constexpr int penaltyWindow = 64;
constexpr float repeatPenalty = 1.1f;

llama_sampler* makeGrammarSampler(const llama_vocab* vocabulary, const TokenSampler::Grammar& grammar) try {
    if (!grammar.trigger)
        return llama_sampler_init_grammar(vocabulary, grammar.rules.c_str(), "root");
    const char* trigger = grammar.trigger->c_str();
    return llama_sampler_init_grammar_lazy_patterns(vocabulary, grammar.rules.c_str(), "root", &trigger, 1, nullptr, 0);
} catch (const std::exception&) {
    return nullptr;
}

uint32_t randomSeed() {
    std::random_device device;
    return std::uniform_int_distribution<uint32_t>(1)(device);
}

} // namespace

TokenSampler::TokenSampler(const LanguageModel& model, double temperature, const std::optional<Grammar>& grammar)
    : chain_(llama_sampler_chain_init(llama_sampler_chain_default_params())) {
    const auto* vocabulary = llama_model_get_vocab(model.model_.get());
    auto add = [this](llama_sampler* sampler) { llama_sampler_chain_add(chain_.get(), sampler); };

    if (auto* sampler = grammar ? makeGrammarSampler(vocabulary, *grammar) : nullptr) {
        add(sampler);
        followsGrammar_ = true;
    }
    if (temperature <= greedyTemperature) {
        add(llama_sampler_init_greedy());
        return;
    }
    add(llama_sampler_init_top_k(topK));
    add(llama_sampler_init_top_p(topP, 1));
    add(llama_sampler_init_temp(static_cast<float>(temperature)));
    add(llama_sampler_init_penalties(llama_vocab_n_tokens(vocabulary), penaltyWindow, repeatPenalty, 0, 0));
    add(llama_sampler_init_dist(randomSeed()));
}

std::optional<ModelToken> TokenSampler::next(ModelContext& context) try {
    return llama_sampler_sample(chain_.get(), context.context_.get(), -1);
} catch (const std::runtime_error&) {
    // A grammar that switches on late throws when the text that set it off does not fit it.
    return std::nullopt;
}

} // namespace Harnwick
