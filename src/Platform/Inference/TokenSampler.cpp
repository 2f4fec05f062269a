#include "Platform/Inference/TokenSampler.h"

#include "Platform/Inference/Llama.h"

#include <algorithm>
#include <limits>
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

    auto* grammarSampler = grammar ? makeGrammarSampler(vocabulary, *grammar) : nullptr;
    followsGrammar_ = grammarSampler;
    if (temperature <= greedyTemperature) {
        if (grammarSampler)
            grammar_.reset(grammarSampler);
        else
            add(llama_sampler_init_greedy());
        return;
    }
    if (grammarSampler)
        add(grammarSampler);
    add(llama_sampler_init_top_k(topK));
    add(llama_sampler_init_top_p(topP, 1));
    add(llama_sampler_init_temp(static_cast<float>(temperature)));
    add(llama_sampler_init_penalties(llama_vocab_n_tokens(vocabulary), penaltyWindow, repeatPenalty, 0, 0));
    add(llama_sampler_init_dist(randomSeed()));
}

std::optional<ModelToken> TokenSampler::next(ModelContext& context) try {
    if (grammar_)
        return nextGreedyUnderGrammar(context);
    return llama_sampler_sample(chain_.get(), context.context_.get(), -1);
} catch (const std::runtime_error&) {
    // A grammar that switches on late throws when the text that set it off does not fit it.
    return std::nullopt;
}

std::optional<ModelToken> TokenSampler::nextGreedyUnderGrammar(ModelContext& context) {
    constexpr auto refused = -std::numeric_limits<float>::infinity();
    const auto* model = llama_get_model(context.context_.get());
    const auto count = llama_vocab_n_tokens(llama_model_get_vocab(model));
    const float* logits = llama_get_logits_ith(context.context_.get(), -1);
    // The first of equally likely tokens, as the greedy sampler takes it.
    auto token = static_cast<llama_token>(std::max_element(logits, logits + count) - logits);

    llama_token_data single{token, logits[token], 0};
    llama_token_data_array one{&single, 1, -1, false};
    llama_sampler_apply(grammar_.get(), &one);
    if (single.logit == refused) {
        std::vector<llama_token_data> candidates(static_cast<std::size_t>(count));
        for (llama_token id = 0; id < count; ++id)
            candidates[static_cast<std::size_t>(id)] = {id, logits[id], 0};
        llama_token_data_array all{candidates.data(), candidates.size(), -1, false};
        llama_sampler_apply(grammar_.get(), &all);
        const auto best = std::ranges::max_element(candidates, {}, &llama_token_data::logit);
        if (best->logit == refused)
            return std::nullopt;
        token = best->id;
    }
    llama_sampler_accept(grammar_.get(), token);
    return token;
}

} // namespace Harnwick
