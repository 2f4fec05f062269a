#include "Platform/Inference/SentenceEmbedder.h"

#include "Platform/Inference/GGUFFile.h"
#include "Platform/Inference/Handles.h"
#include "Platform/Inference/Llama.h"
#include "Platform/Storage/Directories.h"

#include <cmath>
#include <numeric>
#include <thread>

namespace Harnwick {
namespace {

constexpr std::size_t maximumTokens = 256;
/// Far more than that many tokens take; it spares tokenising the rest of a huge text.
constexpr std::size_t maximumBytes = 16'384;

SentenceEmbedder::Vector normalized(std::span<const float> values) {
    const float length = std::sqrt(std::inner_product(values.begin(), values.end(), values.begin(), 0.0f));
    SentenceEmbedder::Vector vector(values.size());
    if (length > 0)
        std::ranges::transform(values, vector.begin(), [&](float value) { return value / length; });
    return vector;
}

} // namespace

class SentenceEmbedder::Model {
public:
    explicit Model(Path file) : file_(std::move(file)) {}

    const Path& file() const { return file_; }

    Vector embed(std::string_view text) {
        if (!context_)
            load();
        auto tokens = Llama::tokenize(weights_.get(), text.substr(0, maximumBytes), Llama::ControlTokens::plainText);
        // The last token is the separator that the model expects at the end.
        if (tokens.size() > maximumTokens)
            tokens.erase(tokens.begin() + maximumTokens - 1, tokens.end() - 1);
        const float* mean =
            Llama::decode(context_.get(), tokens) ? llama_get_embeddings_seq(context_.get(), 0) : nullptr;
        if (!mean)
            throw Unavailable();
        return normalized({mean, dimensions});
    }

private:
    void load() {
        weights_.reset(Llama::loadModel(file_, Llama::Processor::cpu));
        if (!weights_ || llama_model_n_embd(weights_.get()) != dimensions)
            throw Unavailable();

        auto parameters = llama_context_default_params();
        parameters.n_ctx = parameters.n_batch = parameters.n_ubatch = maximumTokens;
        parameters.embeddings = true;
        parameters.pooling_type = LLAMA_POOLING_TYPE_MEAN;
        // Indexing goes on beside browsing and generation, and must leave them the processors.
        parameters.n_threads = parameters.n_threads_batch = std::thread::hardware_concurrency() > 4 ? 2 : 1;
        context_.reset(llama_init_from_model(weights_.get(), parameters));
        if (!context_)
            throw Unavailable();
    }

    const Path file_;
    Llama::Owned<llama_model> weights_;
    Llama::Owned<llama_context> context_;
};

SentenceEmbedder& SentenceEmbedder::shared() {
    static SentenceEmbedder embedder(Directories::resources() / (std::string(installedModel.id) + ".gguf"));
    return embedder;
}

SentenceEmbedder::SentenceEmbedder(Path modelFile, SentenceModel model)
    : description_(model), model_(std::make_shared<Model>(std::move(modelFile))) {}

bool SentenceEmbedder::isAvailable() const {
    return GGUFFile::isComplete(model_->file());
}

Task<std::vector<SentenceEmbedder::Vector>> SentenceEmbedder::embed(std::vector<std::string> texts, Purpose purpose) {
    const auto prefix = purpose == Purpose::query ? description_.queryPrefix : description_.passagePrefix;
    std::vector<Vector> vectors;
    for (auto& text : texts) {
        if (!prefix.empty())
            text.insert(0, prefix);
        vectors.push_back(co_await queue_.run([model = model_, text = std::move(text)] { return model->embed(text); }));
    }
    co_return vectors;
}

} // namespace Harnwick
