#pragma once

#include "Platform/Async/Background.h"
#include "Platform/Storage/File.h"

#include <vector>

namespace Harnwick {

/// Turns texts into vectors that lie close together when the texts mean much the same. It has a thread and a model of
/// its own, so it never waits for a generation. The model is loaded for the first text.
class SentenceEmbedder : Pinned {
public:
    /// Of unit length, so that the dot product of two is their cosine.
    using Vector = std::vector<float>;

    /// Keep it with stored vectors: those of different models cannot be compared.
    static constexpr std::string_view modelID = "all-MiniLM-L6-v2";
    static constexpr std::size_t dimensions = 384;

    class Unavailable : public std::runtime_error {
    public:
        Unavailable() : std::runtime_error("The sentence embedding model is not installed or cannot be read.") {}
    };

    /// With the model that is installed beside the program.
    static SentenceEmbedder& shared();
    explicit SentenceEmbedder(Path modelFile);

    /// Whether the model's file is there. Loads nothing.
    bool isAvailable() const;

    /// One vector for each text, of which the first 256 tokens count. Calls take turns text by text, so a query does
    /// not wait for a whole page. Throws `Unavailable`.
    Task<std::vector<Vector>> embed(std::vector<std::string> texts);

private:
    class Model;

    std::shared_ptr<Model> model_;
    WorkQueue queue_;
};

} // namespace Harnwick
