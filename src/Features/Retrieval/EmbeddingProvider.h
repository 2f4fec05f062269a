#pragma once

#include "Platform/Async/Task.h"

#include <string>
#include <vector>

namespace Harnwick {

using Embedding = std::vector<float>;

/// A model that gives texts of like meaning vectors of like direction.
class EmbeddingProvider {
public:
    virtual ~EmbeddingProvider() = default;

    /// Stored with each vector: those of different models cannot be compared.
    virtual std::string modelName() const = 0;
    /// One vector for each text, as one to be found, in the background: indexing takes few processors.
    virtual Task<std::vector<Embedding>> embed(std::vector<std::string> texts) = 0;
    /// The same while a person waits, with the processors that are free.
    virtual Task<std::vector<Embedding>> embedWaited(std::vector<std::string> texts) {
        co_return co_await embed(std::move(texts));
    }
    /// The vector of a search, which some models read apart from the texts to be found. A person waits for it.
    virtual Task<Embedding> embedQuery(std::string query) {
        auto vectors = co_await embed({std::move(query)});
        co_return std::move(vectors.at(0));
    }
    /// The score below which a text is taken for unrelated to a search.
    virtual float leastSimilarity() const { return 0.12F; }
};

class SentenceEmbedder;

/// A sentence embedding model of this program's own. Without its file, `embed` throws a `HarnwickError`.
class SentenceEmbeddings final : public EmbeddingProvider {
public:
    explicit SentenceEmbeddings(SentenceEmbedder& embedder) : embedder_(embedder) {}

    std::string modelName() const override;
    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override;
    Task<std::vector<Embedding>> embedWaited(std::vector<std::string> texts) override;
    Task<Embedding> embedQuery(std::string query) override;
    float leastSimilarity() const override;

private:
    SentenceEmbedder& embedder_;
};

/// The model that is installed with the program.
EmbeddingProvider& sentenceEmbeddings();

} // namespace Harnwick
