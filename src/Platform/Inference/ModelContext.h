#pragma once

#include "Platform/Inference/LanguageModel.h"

#include <stop_token>

namespace Harnwick {

/// What a model has read so far in one generation. It must not outlive its model.
class ModelContext {
public:
    struct Options {
        int tokens;
        int threads;
    };

    /// Null when there is no memory for it.
    static std::unique_ptr<ModelContext> create(const LanguageModel& model, Options options, std::stop_token stop);

    /// False when the context is full or memory has run out, and soon after a stop was requested: on the processor
    /// that ends even the batch in progress.
    bool read(std::span<const ModelToken> tokens);

private:
    friend class TokenSampler;

    explicit ModelContext(std::stop_token stop) : stop_(std::move(stop)) {}

    std::stop_token stop_;
    Llama::Owned<llama_context> context_;
};

} // namespace Harnwick
