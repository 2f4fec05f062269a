#include "Features/LibraryIndex/ResultJudge.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

RankedChunk row(std::string kind, std::string title, std::string text, float score) {
    EmbeddingChunk chunk{.pageTitle = title, .text = title + "\n" + text, .kind = std::move(kind)};
    return {.chunk = std::move(chunk), .score = score};
}

std::vector<std::string> titles(const std::vector<RankedChunk>& rows) {
    return mapped(rows, [](const RankedChunk& each) { return each.chunk.pageTitle; });
}

// The garage door note lies as near to a search for a flat battery as to one for its own subject.
TEST(ResultJudge, KeepsTheNotesThatASearchAsksForAndWhatItDoesNotJudge) {
    auto& judge = ResultJudge::shared();
    if (!judge.isAvailable())
        GTEST_SKIP() << "The judging model is missing; scripts/setup-models judge fetches it.";
    const auto garage = [](float score) {
        return row("note", "Porta del garage",
                   "Il telecomando della porta del garage non funziona, chiamare il tecnico.", score);
    };
    const std::vector<RankedChunk> rows = {
        garage(0.57F),
        // A row this near is not judged, nor a row that is no note.
        row("note", "Winterreifen", "Die Winterreifen im Oktober in der Werkstatt wechseln lassen.", 0.86F),
        row("bookmark", "Garden furniture", "Teak benches and chairs for the terrace.", 0.5F),
        row("note", "Grocery run", "Bread, apples, rice and washing-up liquid.", 0.47F),
    };
    EXPECT_EQ(titles(wait(judge.judge("car battery dead in the cold", rows))),
              (std::vector<std::string>{"Winterreifen", "Garden furniture"}));
    EXPECT_EQ(titles(wait(judge.judge("garage door remote broken", {garage(0.57F)}))),
              (std::vector<std::string>{"Porta del garage"}));
    EXPECT_EQ(titles(wait(judge.judge("lista de la compra", {rows[3]}))), (std::vector<std::string>{"Grocery run"}));
}

TEST(ResultJudge, ShowsEveryRowWithoutItsModel) {
    const TemporaryDirectory folder;
    Files::write(folder.path() / "damaged.gguf", "GGUF" + std::string(2'000'000, 'x'));
    EXPECT_FALSE(ResultJudge(folder.path() / "missing.gguf").isAvailable());
    for (const auto& file : {folder.path() / "missing.gguf", folder.path() / "damaged.gguf"}) {
        ResultJudge judge(file);
        const std::vector rows = {row("note", "Porta del garage", "Il telecomando non funziona.", 0.5F)};
        EXPECT_EQ(wait(judge.judge("car battery dead in the cold", rows)), rows);
        // A search that comes later waits for no loading, and shows no count of notes being checked.
        EXPECT_TRUE(judge.isReady());
    }
}

} // namespace
} // namespace Harnwick
