#include "Platform/Inference/ModelContext.h"

#include "Platform/Inference/Llama.h"

#include <atomic>

namespace Harnwick {
namespace {

constexpr size_t batchSize = 512;

std::atomic<std::uint64_t> batchesDecoded = 0;

} // namespace

std::unique_ptr<ModelContext> ModelContext::create(const LanguageModel& model, Options options, std::stop_token stop) {
    std::unique_ptr<ModelContext> context(new ModelContext(std::move(stop), options));

    auto parameters = llama_context_default_params();
    parameters.n_ctx = static_cast<uint32_t>(options.tokens);
    parameters.n_batch = parameters.n_ubatch = batchSize;
    parameters.n_seq_max = 1;
    parameters.n_threads = parameters.n_threads_batch = options.threads;
    parameters.abort_callback = [](void* stop) { return static_cast<std::stop_token*>(stop)->stop_requested(); };
    parameters.abort_callback_data = &context->stop_;

    context->context_.reset(llama_init_from_model(model.model_.get(), parameters));
    return context->context_ ? std::move(context) : nullptr;
}

bool ModelContext::read(std::span<const ModelToken> tokens) {
    while (!tokens.empty()) {
        auto batch = tokens.first(std::min(tokens.size(), batchSize));
        if (stop_.stop_requested() || !Llama::decode(context_.get(), batch))
            return false;
        batchesDecoded.fetch_add(1, std::memory_order_relaxed);
        read_.insert(read_.end(), batch.begin(), batch.end());
        tokens = tokens.subspan(batch.size());
    }
    return true;
}

std::uint64_t ModelContext::decodedBatches() {
    return batchesDecoded.load(std::memory_order_relaxed);
}

std::size_t ModelContext::reuse(std::span<const ModelToken> tokens) {
    const auto limit = std::min(read_.size(), tokens.empty() ? 0 : tokens.size() - 1);
    std::size_t common = 0;
    while (common < limit && read_[common] == tokens[common])
        ++common;
    llama_memory_seq_rm(llama_get_memory(context_.get()), 0, static_cast<llama_pos>(common), -1);
    read_.resize(common);
    return common;
}

} // namespace Harnwick
