#include "Core/Settings/SettingsStore.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Retrieval/Chunker.h"
#include "Features/Retrieval/OriginalPagePolicy.h"
#include "Features/Retrieval/OriginalPageRetriever.h"
#include "Features/Retrieval/RAGEngine.h"
#include "Features/Retrieval/ResearchEngine.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using namespace testing;

/// Counts the letters "x" and "y".
struct LetterCounts : EmbeddingProvider {
    std::string name = "letters";

    std::string modelName() const override { return name; }
    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override {
        co_return mapped(texts, [](const std::string& text) {
            return Embedding{float(std::ranges::count(text, 'x')), float(std::ranges::count(text, 'y'))};
        });
    }
};

struct Retrieval : Test {
    Retrieval() {
        settings.storeEmbeddings.set(true);
        settings.indexHistory.set(true);
    }

    static PageContent page(std::string_view address, std::string text) {
        return {.title = "Private title", .url = URL(address), .paragraphs = {text}, .readerText = text};
    }

    static std::vector<std::string> found(RAGEngine& engine, std::string query) {
        return mapped(wait(engine.searchRanked(std::move(query))), [](auto& hit) { return hit.chunk.text; });
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore records;
    VectorStore vectors{records};
    LetterCounts letters;
    RAGEngine rag{vectors, letters, settings};
};

TEST(Chunker, ChunksOverlapAndTheLastIsWhatRemains) {
    EXPECT_THAT(Chunker::chunk("aébçdef", 4, 1), ElementsAre("aébç", "çdef"));
    EXPECT_THAT(Chunker::chunk("abc", 2, 5), ElementsAre("ab", "bc"));
}

TEST(Chunker, PiecesBeginAndEndBetweenWordsAndMissNone) {
    const std::string text = "The harbour control was the area where the pilots met.\nEach tide brought ships from the "
                             "north, and the café by the pier opened before dawn for the crews.";
    const auto words = Text::words(text);
    for (const auto [size, overlap] : {std::pair<std::size_t, std::size_t>{20, 5}, {32, 10}, {50, 12}, {12, 11}}) {
        const auto chunks = Chunker::chunk(text, size, overlap);
        ASSERT_GT(chunks.size(), 1) << size;
        std::size_t covered = 0;
        for (const auto& piece : chunks) {
            EXPECT_LE(Text::count(piece), size) << piece;
            const auto at = text.find(piece);
            ASSERT_NE(at, std::string::npos) << piece;
            // Each piece is whole words of the text, and starts no later than the word after the last piece's end.
            EXPECT_TRUE(at == 0 || Text::isWhitespace(text[at - 1])) << piece;
            EXPECT_TRUE(at + piece.size() == text.size() || Text::isWhitespace(text[at + piece.size()])) << piece;
            EXPECT_LE(at, covered) << piece;
            covered = std::max(covered, at + piece.size() + 1);
        }
        EXPECT_GE(covered, text.size()) << size;
    }
    // Within a word longer than a piece there is no boundary to keep.
    EXPECT_THAT(Chunker::chunk("abcdefgh ij", 4, 1), ElementsAre("abcd", "defg", "gh", "ij"));
}

TEST_F(Retrieval, KeepsOnlyTheSiteOfAPageAndNothingPrivate) {
    wait(rag.ingest(page("https://example.com/a", "x"), true));
    wait(rag.ingest(page("https://example.com/checkout", "x"), false));
    wait(rag.ingest(RAGEngine::Document{.text = "x", .kind = "web page"}, false));
    wait(rag.ingest(page("https://example.com/a?b", "x"), false));
    settings.indexHistory.set(false);
    wait(rag.ingest(page("https://example.com/c", "x"), false));
    EXPECT_THAT(records.table<EmbeddingChunk>().all(),
                ElementsAre(AllOf(Field(&EmbeddingChunk::sourceURLString, "https://example.com/"),
                                  Field(&EmbeddingChunk::pageTitle, "example.com"))));
}

TEST_F(Retrieval, SearchFollowsTheTableAndTheModel) {
    const auto add = [&](std::string text) {
        wait(rag.ingest(RAGEngine::Document{.text = text, .kind = text}, false));
    };
    for (const auto* text : {"xy", "y", "none"})
        add(text);
    EXPECT_THAT(found(rag, "x"), ElementsAre("xy"));
    for (int copy = 0; copy < 40; ++copy)
        add("xx");
    EXPECT_THAT(found(rag, "x"), AllOf(SizeIs(8), Each("xx")));
    records.table<EmbeddingChunk>().where(&EmbeddingChunk::kind, "xx").removeAll();
    EXPECT_THAT(found(rag, "x"), ElementsAre("xy"));
    letters.name = "another model";
    EXPECT_THAT(found(rag, "x"), IsEmpty());
}

TEST_F(Retrieval, FindsAPassageThatSharesNoWordWithTheQuestion) {
    if (!SentenceEmbedder::shared().isAvailable())
        GTEST_SKIP() << "The embedding model is not installed.";
    RAGEngine engine(vectors, sentenceEmbeddings(), settings);
    for (const auto* text : {"The central bank raised interest rates again.", "Knead the dough for ten minutes.",
                             "A monthly tablet protects dogs against fleas and worms."})
        wait(engine.ingest(RAGEngine::Document{.text = text, .kind = "note"}, false));
    // Also when asked in another language than the passage's.
    for (const auto* question :
         {"How do I keep my canine from getting parasites?", "Wie schütze ich meinen Hund vor Parasiten?",
          "Comment protéger mon chien des puces ?"}) {
        const auto hits = wait(engine.searchRanked(question));
        ASSERT_FALSE(hits.empty()) << question;
        EXPECT_THAT(hits.at(0).chunk.text, HasSubstr("fleas")) << question;
        EXPECT_GT(hits.at(0).score, sentenceEmbeddings().leastSimilarity()) << question;
    }
}

/// Letter counts, by a model that counts them the other way round, and that fails at the step it is told.
struct SwappedLetterCounts : EmbeddingProvider {
    std::size_t failAtCall = 0;
    std::size_t calls = 0;
    std::vector<RAGEngine::ModelChange> progress;
    std::function<void()> whileEmbedding;

    std::string modelName() const override { return "swapped letters"; }
    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override {
        // Searches aside, each call is a step of embedding the store again.
        if (const auto change = RAGEngine::modelChange().get()) {
            progress.push_back(*change);
            if (++calls == failAtCall)
                throw std::runtime_error("The model stopped.");
            if (whileEmbedding)
                std::exchange(whileEmbedding, nullptr)();
        }
        co_return mapped(texts, [](const std::string& text) {
            return Embedding{float(std::ranges::count(text, 'y')), float(std::ranges::count(text, 'x'))};
        });
    }
};

// A store embedded by the model of before is embedded again with the new one from the stored text, a step at a
// time: every chunk stays, with what it came from, and is found by the new model.
TEST_F(Retrieval, AChangeOfModelEmbedsTheStoredChunksAgainAndLosesNone) {
    for (int number = 0; number < 70; ++number)
        wait(rag.ingest(RAGEngine::Document{.text = number % 2 ? "xxx" : "y",
                                            .title = fmt::format("Note {}", number),
                                            .urlString = fmt::format("note://{}", number),
                                            .kind = "note"},
                        false));
    const auto before = records.table<EmbeddingChunk>().all();
    SwappedLetterCounts swapped;
    swapped.failAtCall = 2;
    RAGEngine changed(vectors, swapped, settings);
    EXPECT_THAT(found(changed, "x"), IsEmpty());

    // The model fails after the first step: what it embedded is kept, the rest waits with its old vector.
    EXPECT_THROW(wait(changed.reembedStored()), std::runtime_error);
    EXPECT_EQ(records.table<EmbeddingChunk>().count(), 70);
    EXPECT_EQ(records.table<EmbeddingChunk>().where(&EmbeddingChunk::embeddingModel, "letters").count(), 70 - 32);
    // It says why, where its progress was, until a later run goes on.
    EXPECT_EQ(RAGEngine::modelChange().get(),
              (RAGEngine::ModelChange{.done = 32, .total = 70, .stopReason = "The model stopped."}));

    // A chunk deleted meanwhile stays deleted.
    swapped.whileEmbedding = [&] {
        records.table<EmbeddingChunk>().where(&EmbeddingChunk::pageTitle, "Note 69").removeAll();
    };
    EXPECT_EQ(wait(changed.reembedStored()), 70 - 32 - 1);
    EXPECT_EQ(wait(changed.reembedStored()), 0);
    EXPECT_FALSE(RAGEngine::modelChange().get());
    const auto after = records.table<EmbeddingChunk>().all();
    ASSERT_EQ(after.size(), before.size() - 1);
    const auto origin = [](const EmbeddingChunk& chunk) {
        return std::tuple(chunk.documentID, chunk.pageTitle, chunk.sourceURLString, chunk.text, chunk.kind);
    };
    auto kept = mapped(after, origin);
    auto wanted = mapped(before, origin);
    std::erase_if(wanted, [](const auto& chunk) { return std::get<1>(chunk) == "Note 69"; });
    std::ranges::sort(kept);
    std::ranges::sort(wanted);
    EXPECT_EQ(kept, wanted);
    EXPECT_THAT(after, Each(Field(&EmbeddingChunk::embeddingModel, "swapped letters")));
    EXPECT_THAT(found(changed, "x"), AllOf(SizeIs(8), Each("xxx")));

    // The progress that the window shows, as each step began: done and the whole. The run that goes on counts the
    // whole update, with what the first one stored as done.
    using Step = RAGEngine::ModelChange;
    EXPECT_THAT(swapped.progress, ElementsAre(Step{0, 70}, Step{32, 70}, Step{32, 70}, Step{64, 70}));
}

TEST(Rerank, SharedWordsLiftAChunkAndItKeepsTheModelsScore) {
    const auto ranked = rerank("solar panel", {{{.text = "Wind."}, 0.5F}, {{.text = "A Solar-panel."}, 0.4F}});
    EXPECT_EQ(ranked.at(0).chunk.text, "A Solar-panel.");
    // The score that the bar of what is found was set on, which a row shows.
    EXPECT_FLOAT_EQ(ranked.at(0).score, 0.4F);
}

TEST(OriginalPagePolicy, AllowsOnlyPlainHTTPSToPublicNames) {
    EXPECT_TRUE(OriginalPagePolicy::allowed(URL("https://example.com:443/a")));
    for (const auto* address : {"http://example.com/", "https://example.com:8443/", "https://me@example.com/",
                                "https://localhost/", "https://0x7f.1/", "https://[::1]/", "https://8.8.8.8/",
                                "https://nas.internal/", "https://nas.local./", "https://example.com/checkout"})
        EXPECT_FALSE(OriginalPagePolicy::allowed(URL(address))) << address;
    EXPECT_THROW(wait(OriginalPageRetriever::download(URL("https://192.168.1.1/"))), OriginalPageRetriever::Failure);
}

TEST_F(Retrieval, FetchesRelatedResultsOnceAndLogsOnlyOutsidePrivate) {
    auto results = PageContent::empty(URL("https://duckduckgo.com/?q=ferry"), "Results");
    results.setSearchContext({{"Ferry", URL("http://a.example.com/#1")},
                              {"Ferry", URL("https://a.example.com/#2")},
                              {"Ferry", URL("https://10.0.0.1/")},
                              {"Cakes", URL("https://cakes.example.com/")},
                              {"Ferry tickets", URL("https://broken.example.com/")}});
    PrivacyStats stats(defaults);
    NetworkTransparencyLog log(records);
    const OriginalPageRetriever retriever(settings, stats, log, [](URL url) -> Task<PageContent> {
        if (url.host().starts_with("broken"))
            throw std::runtime_error("refused");
        co_return page(url.string(), "The ferry leaves the harbour every hour of the day.");
    });
    for (const bool isPrivate : {true, false}) {
        const auto result = wait(retriever.retrieve(results, "tickets", isPrivate));
        EXPECT_THAT(result.pages, ElementsAre(Field(&PageContent::url, URL("https://a.example.com/#1"))));
        EXPECT_EQ(result.failed, 1U);
        EXPECT_THAT(log.recent(), SizeIs(isPrivate ? 0 : 2));
    }
}

TEST_F(Retrieval, AResearchProjectKeepsExcerptsOfItsSources) {
    ResearchEngine research(records);
    const auto project = research.createProject("Ferries");
    research.attachSource(project, page("https://example.com/", std::string(501, 'x')));
    EXPECT_THAT(research.sources(project), ElementsAre(Field(&ResearchSource::excerpt, SizeIs(500))));
    research.clearAll();
    EXPECT_THAT(research.allProjects(), IsEmpty());
}

} // namespace
} // namespace Harnwick
