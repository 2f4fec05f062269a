#include "Features/Retrieval/EmbeddingProvider.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Inference/SentenceEmbedder.h"

namespace Harnwick {

std::string SentenceEmbeddings::modelName() const {
    return std::string(embedder_.model().id);
}

Task<std::vector<Embedding>> SentenceEmbeddings::embed(std::vector<std::string> texts) {
    try {
        co_return co_await embedder_.embed(std::move(texts));
    } catch (const SentenceEmbedder::Unavailable&) {
        throw HarnwickError::modelUnavailable(embedder_.model().id);
    }
}

Task<std::vector<Embedding>> SentenceEmbeddings::embedWaited(std::vector<std::string> texts) {
    try {
        co_return co_await embedder_.embed(std::move(texts), SentenceEmbedder::Purpose::passage,
                                           SentenceEmbedder::Urgency::waited);
    } catch (const SentenceEmbedder::Unavailable&) {
        throw HarnwickError::modelUnavailable(embedder_.model().id);
    }
}

Task<Embedding> SentenceEmbeddings::embedQuery(std::string query) {
    try {
        auto vectors = co_await embedder_.embed({std::move(query)}, SentenceEmbedder::Purpose::query,
                                                SentenceEmbedder::Urgency::waited);
        co_return std::move(vectors.at(0));
    } catch (const SentenceEmbedder::Unavailable&) {
        throw HarnwickError::modelUnavailable(embedder_.model().id);
    }
}

float SentenceEmbeddings::leastSimilarity() const {
    return embedder_.model().leastSimilarity;
}

EmbeddingProvider& sentenceEmbeddings() {
    static SentenceEmbeddings model(SentenceEmbedder::shared());
    return model;
}

} // namespace Harnwick
