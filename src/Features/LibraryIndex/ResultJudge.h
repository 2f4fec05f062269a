#pragma once

#include "Features/Retrieval/VectorStore.h"
#include "Platform/Async/Background.h"
#include "Platform/Storage/File.h"

#include <memory>

namespace Harnwick {

/// Takes out of what a search of the library shows the notes that a model of inference finds the search does not ask
/// for. How near in meaning a search and a note lie does not tell a note in another language from a note on a near
/// subject ("car battery dead in the cold" beside a note on a garage door scores as high as "garage door remote broken"
/// beside an Italian one), so no bar on it shows the one and hides the other. The bar still chooses what is judged.
class ResultJudge : Pinned {
public:
    /// A note this near is kept without asking: the model turns down a few plain matches that are this near, and
    /// what lies nearer is hardly ever wrong. Set, with `least`, in the middle of the values that did equally well on
    /// the benchmark's tuning set of notes across languages.
    static constexpr float sure = 0.85F;
    /// The least likelihood that the model gives to "this note is about" the search, for a note to stay.
    static constexpr float least = 0.4F;

    /// With the model that is installed beside the program.
    static ResultJudge& shared();
    /// Waits for the shared judge's work that runs, if it was ever made: for the end of the program.
    static void stopShared();
    explicit ResultJudge(Path modelFile);
    ~ResultJudge();

    /// Whether the model's file is there. Loads nothing.
    bool isAvailable() const;
    /// Loads the model in the background, as the screen that searches opens, so that its first search does not wait
    /// the second or two that reading it takes.
    void prepare();
    /// Whether the model has been read, or found missing or unreadable: a judgement now waits for no loading.
    bool isReady() const;

    /// How many of `rows` the model reads.
    static std::size_t judgedCount(const std::vector<RankedChunk>& rows);
    /// `rows` less those that the model reads: what a search can show while the model loads.
    static std::vector<RankedChunk> withoutJudged(std::vector<RankedChunk> rows);

    /// `rows` in their order, less the notes under `sure` that the model finds `query` does not ask for; all of them
    /// when the model is not installed or cannot be read, as before there was a judge.
    Task<std::vector<RankedChunk>> judge(std::string query, std::vector<RankedChunk> rows);

private:
    class Model;

    std::shared_ptr<Model> model_;
    WorkQueue queue_;
};

} // namespace Harnwick
