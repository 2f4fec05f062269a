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
    /// One vector for each text.
    virtual Task<std::vector<Embedding>> embed(std::vector<std::string> texts) = 0;
};

/// The model that is installed with the program. Without it, `embed` throws a `HarnwickError`.
EmbeddingProvider& sentenceEmbeddings();

} // namespace Harnwick
