#include "Platform/Inference/SentenceEmbedder.h"

#include "Platform/Device/Device.h"
#include "Platform/Inference/GGUFFile.h"
#include "Platform/Inference/Handles.h"
#include "Platform/Inference/Llama.h"
#include "Platform/Inference/WordPiece.h"
#include "Platform/Storage/Directories.h"

#include <gguf.h>

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

namespace Harnwick {
namespace {

constexpr std::size_t maximumTokens = 256;
/// The tokens of one decode in the background: a dozen short notes or titles, or two passages of a page, so that a
/// query waits little behind it.
constexpr std::size_t backgroundTokens = maximumTokens;
/// And of one that a person waits for: ten passages of a page. On four threads a decode of 1,024 tokens embedded 3.5
/// times as many tokens a second as one of 256 (each thread waits for the others at every layer, once a decode). The
/// attention across texts, which the mask then throws away, grows with the square of a decode's tokens.
constexpr std::size_t waitedTokens = 1024;
/// Texts in one decode at most.
constexpr std::size_t maximumSequences = 64;
/// Far more than that many tokens take; it spares tokenising the rest of a huge text.
constexpr std::size_t maximumBytes = 16'384;

SentenceEmbedder::Vector normalized(std::span<const float> values) {
    const float length = std::sqrt(std::inner_product(values.begin(), values.end(), values.begin(), 0.0f));
    SentenceEmbedder::Vector vector(values.size());
    if (length > 0)
        std::ranges::transform(values, vector.begin(), [&](float value) { return value / length; });
    return vector;
}

/// The layer that some models put after pooling: the pooled vector times the weights, plus the bias, through the
/// activation.
struct DenseLayer {
    std::vector<float> weights; ///< A row for each output.
    std::vector<float> bias;
    bool isTanh = false;

    std::vector<float> apply(std::span<const float> pooled) const {
        std::vector<float> output(bias);
        for (std::size_t row = 0; row < output.size(); ++row) {
            const auto* weight = weights.data() + row * pooled.size();
            output[row] = std::inner_product(pooled.begin(), pooled.end(), weight, output[row]);
            if (isTanh)
                output[row] = std::tanh(output[row]);
        }
        return output;
    }
};

/// A value of the model file's metadata that is no array, as text.
std::optional<std::string> metadataValue(const llama_model* model, const char* key) {
    std::array<char, 64> value{};
    if (llama_model_meta_val_str(model, key, value.data(), value.size()) < 0)
        return std::nullopt;
    return std::string(value.data());
}

/// What the converter keeps in a model file's metadata for what llama.cpp does not do for a sentence model.
struct SentenceMetadata {
    std::optional<DenseLayer> dense;
    /// For a WordPiece vocabulary that keeps letter case, which llama.cpp would fold: its unknown word.
    std::optional<std::int32_t> caseKeepingUnknown;

    /// Throws `SentenceEmbedder::Unavailable` for a file that cannot be read or a layer that does not fit.
    static SentenceMetadata read(const llama_model* model, const Path& file, std::size_t dimensions) {
        SentenceMetadata read;
        if (metadataValue(model, "sentence.tokenizer.lowercase") == "false") {
            const auto unknown = metadataValue(model, "tokenizer.ggml.unknown_token_id").value_or("");
            std::int32_t number = 0;
            if (std::from_chars(unknown.data(), unknown.data() + unknown.size(), number).ec != std::errc())
                throw SentenceEmbedder::Unavailable();
            read.caseKeepingUnknown = number;
        }
        // llama.cpp keeps no arrays among the values that it gives: the layer's weights are read from the file.
        const auto activation = metadataValue(model, "sentence.dense.activation");
        if (!activation)
            return read;
        if (activation != "tanh" && activation != "identity")
            throw SentenceEmbedder::Unavailable();
        std::unique_ptr<gguf_context, decltype(&gguf_free)> metadata(
            gguf_init_from_file(file.c_str(), {.no_alloc = true, .ctx = nullptr}), &gguf_free);
        if (!metadata)
            throw SentenceEmbedder::Unavailable();
        const auto floats = [context = metadata.get()](const char* name, std::size_t count) {
            const auto key = gguf_find_key(context, name);
            if (key < 0 || gguf_get_kv_type(context, key) != GGUF_TYPE_ARRAY ||
                gguf_get_arr_type(context, key) != GGUF_TYPE_FLOAT32 || gguf_get_arr_n(context, key) != count)
                throw SentenceEmbedder::Unavailable();
            const auto* data = static_cast<const float*>(gguf_get_arr_data(context, key));
            return std::vector<float>(data, data + count);
        };
        read.dense = DenseLayer{.weights = floats("sentence.dense.weight", dimensions * dimensions),
                                .bias = floats("sentence.dense.bias", dimensions),
                                .isTanh = activation == "tanh"};
        return read;
    }
};

/// A batch of several sequences, which frees its arrays.
struct Batch {
    explicit Batch(std::int32_t capacity) : batch(llama_batch_init(capacity, 0, 1)) {}
    ~Batch() { llama_batch_free(batch); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    void add(llama_token token, llama_pos position, llama_seq_id sequence) {
        const auto index = batch.n_tokens++;
        batch.token[index] = token;
        batch.pos[index] = position;
        batch.n_seq_id[index] = 1;
        batch.seq_id[index][0] = sequence;
        batch.logits[index] = 1;
    }

    llama_batch batch;
};

} // namespace

class SentenceEmbedder::Model {
public:
    Model(Path file, std::size_t dimensions) : file_(std::move(file)), dimensions_(dimensions) {}

    const Path& file() const { return file_; }

    /// Makes a decode that runs end at its next step, failing, and any later one fail at once.
    void stop() { isStopping_ = true; }

    /// The vectors of as many of the first texts as fit in one decode, at least one. Short texts share a decode, each
    /// as a sequence of its own that sees none of the others: every decode costs a pass over all the weights and a
    /// wait for each thread at every layer, which a note's title would otherwise pay alone.
    std::vector<Vector> embedFirst(std::span<const std::string> texts, Urgency urgency) {
        if (!context_)
            load();
        const auto threads = threadsFor(urgency);
        if (threads != threads_) {
            llama_set_n_threads(context_.get(), threads, threads);
            threads_ = threads;
        }
        const auto most = urgency == Urgency::waited ? waitedTokens : backgroundTokens;
        std::vector<std::vector<llama_token>> sequences;
        std::size_t count = 0;
        for (const auto& text : texts) {
            auto tokens = tokensOf(text);
            if (!sequences.empty() && (count + tokens.size() > most || sequences.size() == maximumSequences))
                break;
            count += tokens.size();
            sequences.push_back(std::move(tokens));
        }

        Batch batch(static_cast<std::int32_t>(count));
        for (std::size_t sequence = 0; sequence < sequences.size(); ++sequence) {
            for (std::size_t position = 0; position < sequences[sequence].size(); ++position)
                batch.add(sequences[sequence][position], static_cast<llama_pos>(position),
                          static_cast<llama_seq_id>(sequence));
        }
        if (auto* memory = llama_get_memory(context_.get()))
            llama_memory_clear(memory, true);
        if (llama_decode(context_.get(), batch.batch) != 0)
            throw Unavailable();
        std::vector<Vector> vectors;
        for (std::size_t sequence = 0; sequence < sequences.size(); ++sequence) {
            const float* pooled = llama_get_embeddings_seq(context_.get(), static_cast<llama_seq_id>(sequence));
            if (!pooled)
                throw Unavailable();
            if (metadata_.dense)
                vectors.push_back(normalized(metadata_.dense->apply({pooled, dimensions_})));
            else
                vectors.push_back(normalized({pooled, dimensions_}));
        }
        return vectors;
    }

private:
    void load() {
        weights_.reset(Llama::loadModel(file_, Llama::Processor::cpu));
        if (!weights_ || std::cmp_not_equal(llama_model_n_embd(weights_.get()), dimensions_))
            throw Unavailable();
        metadata_ = SentenceMetadata::read(weights_.get(), file_, dimensions_);
        if (metadata_.caseKeepingUnknown) {
            const auto* vocabulary = llama_model_get_vocab(weights_.get());
            std::vector<std::string_view> pieces;
            for (llama_token token = 0; token < llama_vocab_n_tokens(vocabulary); ++token)
                pieces.emplace_back(llama_vocab_get_text(vocabulary, token));
            wordPiece_.emplace(pieces, llama_vocab_bos(vocabulary), llama_vocab_sep(vocabulary),
                               *metadata_.caseKeepingUnknown);
        }

        auto parameters = llama_context_default_params();
        parameters.n_ctx = parameters.n_batch = parameters.n_ubatch = waitedTokens;
        parameters.n_seq_max = maximumSequences;
        parameters.kv_unified = true;
        parameters.embeddings = true;
        // The file says how its model pools: the mean of the tokens, or the first.
        parameters.pooling_type = LLAMA_POOLING_TYPE_UNSPECIFIED;
        parameters.n_threads = parameters.n_threads_batch = threads_ = threadsFor(Urgency::background);
        context_.reset(llama_init_from_model(weights_.get(), parameters));
        if (!context_)
            throw Unavailable();
        llama_set_abort_callback(
            context_.get(), [](void* model) { return static_cast<Model*>(model)->isStopping_.load(); }, this);
    }

    std::vector<llama_token> tokensOf(const std::string& text) const {
        if (wordPiece_)
            return wordPiece_->tokens(std::string_view(text).substr(0, maximumBytes), maximumTokens);
        auto tokens = Llama::tokenize(weights_.get(), std::string_view(text).substr(0, maximumBytes),
                                      Llama::ControlTokens::plainText);
        // The last token is the separator that the model expects at the end.
        if (tokens.size() > maximumTokens)
            tokens.erase(tokens.begin() + maximumTokens - 1, tokens.end() - 1);
        return tokens;
    }

    const Path file_;
    const std::size_t dimensions_;
    Llama::Owned<llama_model> weights_;
    Llama::Owned<llama_context> context_;
    SentenceMetadata metadata_;
    std::optional<WordPiece> wordPiece_;
    int threads_ = 0;
    std::atomic<bool> isStopping_ = false;
};

namespace {

/// The shared embedder, once it is made.
std::atomic<SentenceEmbedder*> madeShared = nullptr;

} // namespace

SentenceEmbedder& SentenceEmbedder::shared() {
    static SentenceEmbedder embedder(Directories::resources() / (std::string(installedModel.id) + ".gguf"));
    madeShared.store(&embedder, std::memory_order_release);
    return embedder;
}

void SentenceEmbedder::stopShared() {
    if (auto* embedder = madeShared.load(std::memory_order_acquire)) {
        embedder->model_->stop();
        embedder->queue_.finish();
    }
}

SentenceEmbedder::SentenceEmbedder(Path modelFile, SentenceModel model)
    : description_(model), model_(std::make_shared<Model>(std::move(modelFile), model.dimensions)) {}

SentenceEmbedder::~SentenceEmbedder() {
    model_->stop();
    queue_.finish();
}

bool SentenceEmbedder::isAvailable() const {
    return GGUFFile::isComplete(model_->file());
}

int SentenceEmbedder::threadsFor(Urgency urgency) {
    // Indexing goes on beside browsing and generation, and must leave them the processors. Those that this process may
    // use count, not those of the computer: threads that wait for each other at every layer crawl when they outnumber
    // the processors that are free, so a person's wait takes only those.
    if (urgency == Urgency::background)
        return Device::processorCount() > 4 ? 2 : 1;
    return Device::freeProcessors();
}

Task<std::vector<SentenceEmbedder::Vector>> SentenceEmbedder::embed(std::vector<std::string> texts, Purpose purpose,
                                                                    Urgency urgency) {
    const auto prefix = purpose == Purpose::query ? description_.queryPrefix : description_.passagePrefix;
    if (!prefix.empty()) {
        for (auto& text : texts)
            text.insert(0, prefix);
    }
    auto shared = std::make_shared<const std::vector<std::string>>(std::move(texts));
    std::vector<Vector> vectors;
    while (vectors.size() < shared->size()) {
        auto next = co_await queue_.run([model = model_, shared, done = vectors.size(), urgency] {
            return model->embedFirst(std::span(*shared).subspan(done), urgency);
        });
        std::ranges::move(next, std::back_inserter(vectors));
    }
    co_return vectors;
}

} // namespace Harnwick
