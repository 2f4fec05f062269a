#include "Features/Retrieval/EmbeddingProvider.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Inference/SentenceEmbedder.h"

namespace Harnwick {

namespace {

class InstalledModel final : public EmbeddingProvider {
public:
    std::string modelName() const override { return std::string(SentenceEmbedder::modelID); }

    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override {
        try {
            co_return co_await SentenceEmbedder::shared().embed(std::move(texts));
        } catch (const SentenceEmbedder::Unavailable&) {
            throw HarnwickError::modelUnavailable(SentenceEmbedder::modelID);
        }
    }
};

} // namespace

EmbeddingProvider& sentenceEmbeddings() {
    static InstalledModel model;
    return model;
}

} // namespace Harnwick
