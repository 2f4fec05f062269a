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

    /// Keeps what it has read of `tokens` up to their first difference, and forgets the rest, so that only the
    /// remainder must be read. At least the last token is left to read, for its prediction. Returns how many stay.
    std::size_t reuse(std::span<const ModelToken> tokens);
    /// For a generation after the one it was created for.
    void setStop(std::stop_token stop) { stop_ = std::move(stop); }
    const Options& options() const { return options_; }

    /// How many batches the contexts of this process have decoded so far: a measure of the work done, such as by a
    /// generation after it was stopped.
    static std::uint64_t decodedBatches();

private:
    friend class TokenSampler;

    explicit ModelContext(std::stop_token stop, Options options) : stop_(std::move(stop)), options_(options) {}

    std::stop_token stop_;
    Options options_;
    /// What is in its cache, in order.
    std::vector<ModelToken> read_;
    Llama::Owned<llama_context> context_;
};

} // namespace Harnwick
