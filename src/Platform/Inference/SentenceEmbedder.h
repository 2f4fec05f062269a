#pragma once

#include "Platform/Async/Background.h"
#include "Platform/Storage/File.h"

#include <vector>

namespace Harnwick {

/// What sets a sentence embedding model apart beside its weights.
struct SentenceModel {
    /// Its file is named after it. Keep it with stored vectors: those of different models cannot be compared.
    std::string_view id;
    /// Put before a text that is to be found, and before a search, by the models that were trained so.
    std::string_view passagePrefix;
    std::string_view queryPrefix;
    /// The cosine below which a text is taken for unrelated to a search.
    float leastSimilarity = 0;
    /// The length of its vectors.
    std::size_t dimensions = 384;
};

/// Turns texts into vectors that lie close together when the texts mean much the same. It has a thread and a model of
/// its own, so it never waits for a generation. The model is loaded for the first text.
class SentenceEmbedder : Pinned {
public:
    /// Of unit length, so that the dot product of two is their cosine.
    using Vector = std::vector<float>;

    /// Reads fifty languages and finds a text by its meaning across them, also a short note's title in other words.
    /// Its bar is the cosine that one in two hundred pairs of an unrelated search and a note reaches in the
    /// benchmark's table of notes found in other words.
    static constexpr SentenceModel installedModel = {.id = "paraphrase-multilingual-mpnet-base-v2",
                                                     .passagePrefix = "",
                                                     .queryPrefix = "",
                                                     .leastSimilarity = 0.45F,
                                                     .dimensions = 768};

    /// What a text is embedded for.
    enum class Purpose { passage, query };
    /// Who waits for the vectors. Work in the background, such as indexing, keeps to a thread or two and decodes of a
    /// few texts, so that browsing and generation keep the processors and a query does not wait long behind it.
    /// Work that a person waits for takes the processors that are free and decodes many texts at once, which spends
    /// less of each thread's time waiting for the others.
    enum class Urgency { background, waited };

    class Unavailable : public std::runtime_error {
    public:
        Unavailable() : std::runtime_error("The sentence embedding model is not installed or cannot be read.") {}
    };

    /// With the model that is installed beside the program.
    static SentenceEmbedder& shared();
    /// Stops the shared embedder's decode that runs, if it was ever made, and waits for it: for the end of the
    /// program, before the windows and what is static go, since a decode may still run for a page being read.
    static void stopShared();
    explicit SentenceEmbedder(Path modelFile, SentenceModel model = installedModel);
    /// Stops a decode that runs, as when the program ends while a page is read, and waits for it.
    ~SentenceEmbedder();

    const SentenceModel& model() const { return description_; }

    /// Whether the model's file is there. Loads nothing.
    bool isAvailable() const;

    /// One vector for each text, of which the first 256 tokens count. Calls take turns decode by decode, so a query
    /// does not wait for a whole page. Throws `Unavailable`.
    Task<std::vector<Vector>> embed(std::vector<std::string> texts, Purpose purpose = Purpose::passage,
                                    Urgency urgency = Urgency::background);

    /// The threads that a decode of this urgency takes now.
    static int threadsFor(Urgency urgency);

private:
    class Model;

    SentenceModel description_;

    std::shared_ptr<Model> model_;
    WorkQueue queue_;
};

} // namespace Harnwick
