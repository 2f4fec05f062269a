#pragma once

#include "Platform/Storage/File.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Harnwick {

/// What a natural-language-inference model finds of a hypothesis given a premise.
struct Entailment {
    float entailment, neutral, contradiction;
};

/// A DeBERTa-v2 model of natural-language inference, such as the multilingual one that judges whether a note is what a
/// search asks for. It runs on the processor, through ggml, since llama.cpp has no such model; llama.cpp only cuts the
/// texts into tokens with the vocabulary of the same file.
class EntailmentModel {
public:
    /// Null when the file is no such model or cannot be read whole. It reads all of its 380 MB and takes a second or
    /// two: call it off the main thread too.
    static std::unique_ptr<EntailmentModel> load(const Path& file);
    ~EntailmentModel();
    EntailmentModel(const EntailmentModel&) = delete;
    EntailmentModel& operator=(const EntailmentModel&) = delete;

    /// The probabilities for each pair, in their order, or all 0 for a pair that cannot be cut into tokens. A pair is
    /// cut to 512 tokens, from the end of the premise.
    /// Runs on `threads` threads, the calling one among them: call it off the main thread. Calls take turns.
    std::vector<Entailment> judge(std::span<const std::pair<std::string, std::string>> premiseAndHypothesis,
                                  int threads);

    /// What the model reads of a pair: the first token, the premise, a separator, the hypothesis and a separator. Text
    /// that spells a control token is read as text.
    std::vector<std::int32_t> tokens(const std::string& premise, const std::string& hypothesis) const;

private:
    struct Weights;
    explicit EntailmentModel(std::unique_ptr<Weights> weights);

    std::unique_ptr<Weights> weights_;
};

} // namespace Harnwick
