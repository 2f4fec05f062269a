#include "Platform/Inference/LlamaCppRuntime.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

#include <future>
#include <numeric>

namespace Harnwick {
namespace {

float cosine(const SentenceEmbedder::Vector& a, const SentenceEmbedder::Vector& b) {
    return std::inner_product(a.begin(), a.end(), b.begin(), 0.0f);
}

class InstalledEmbedder : public testing::Test {
protected:
    void SetUp() override {
        if (!embedder.isAvailable())
            GTEST_SKIP() << "The embedding model is missing; scripts/setup-models fetches it.";
    }

    SentenceEmbedder& embedder = SentenceEmbedder::shared();
};

// The scores of the publisher's tokenizer and weights in a plain forward pass, also across languages.
TEST_F(InstalledEmbedder, AgreesWithThePublishersScores) {
    const auto vectors = wait(embedder.embed(
        {"How do I keep my canine from getting parasites?", "A monthly tablet protects dogs against fleas and worms.",
         "The central bank raised interest rates again.", "Knead the dough for ten minutes.",
         "Eine monatliche Tablette schützt Hunde vor Flöhen und Würmern.", "Pétrir la pâte pendant dix minutes."}));
    struct Pair {
        std::size_t first;
        std::size_t second;
        float score;
    };
    for (const auto& [first, second, score] :
         {Pair{0, 1, 0.688F}, Pair{0, 2, -0.027F}, Pair{0, 3, 0.136F}, Pair{0, 4, 0.712F}, Pair{1, 4, 0.882F},
          Pair{3, 5, 0.837F}, Pair{2, 5, 0.070F}})
        EXPECT_NEAR(cosine(vectors[first], vectors[second]), score, 0.02) << first << " and " << second;
}

// A model that pools its first token and puts a dense layer after it, with a vocabulary that keeps letter case and
// accents: the scores of the publisher's tokenizer and weights in a plain forward pass.
TEST(CaseKeepingEmbedder, AgreesWithThePublishersScores) {
    const auto file = Path(HARNWICK_MODEL_CACHE) / "LaBSE.gguf";
    if (!std::filesystem::exists(file))
        GTEST_SKIP()
            << "LaBSE is measured beside the installed model; scripts/setup-models embedding-LaBSE fetches it.";
    SentenceEmbedder embedder(file, {.id = "LaBSE", .dimensions = 768});
    const auto vectors = wait(embedder.embed(
        {"How do I keep my canine from getting parasites?", "A monthly tablet protects dogs against fleas and worms.",
         "The central bank raised interest rates again.", "Knead the dough for ten minutes.",
         "Eine monatliche Tablette schützt Hunde vor Flöhen und Würmern.", "Pétrir la pâte pendant dix minutes.",
         "income tax return deadline", "Déclaration d'impôts"}));
    struct Pair {
        std::size_t first;
        std::size_t second;
        float score;
    };
    for (const auto& [first, second, score] :
         {Pair{0, 1, 0.395F}, Pair{0, 2, 0.061F}, Pair{1, 4, 0.910F}, Pair{3, 5, 0.930F}, Pair{4, 5, 0.323F},
          Pair{2, 5, 0.152F}, Pair{6, 7, 0.588F}, Pair{0, 4, 0.410F}})
        EXPECT_NEAR(cosine(vectors[first], vectors[second]), score, 0.02) << first << " and " << second;
}

TEST_F(InstalledEmbedder, TakesAnyTextWhileTheLanguageModelIsBusy) {
    std::promise<void> release;
    LlamaCppRuntime::shared().post([busy = release.get_future().share()](const auto&) { busy.wait(); });
    for (const auto& vector :
         wait(embedder.embed({"", std::string(100'000, '!'), "\xFF\xE4\xB8 \xF7\xBF\xBF\xBF", "你好 🙂"})))
        EXPECT_NEAR(cosine(vector, vector), 1, 0.001);
}

// Short texts share a decode, each as a sequence of its own; a long one, cut at its limit, takes one alone.
TEST_F(InstalledEmbedder, GivesTextsTheSameVectorsTogetherAsOneByOne) {
    std::vector<std::string> texts = {"Python tips", "", "Rezepte für Kuchen", "Holiday ideas"};
    for (int number = 0; number < 40; ++number)
        texts.push_back("Stall " + std::to_string(number) + " of the flea market sells old postcards and stamps.");
    texts.push_back(std::string(3'000, 'a') + " words");
    texts.push_back("Pétrir la pâte pendant dix minutes.");
    const auto together = wait(embedder.embed(texts));
    ASSERT_EQ(together.size(), texts.size());
    for (std::size_t index = 0; index < texts.size(); ++index) {
        const auto alone = wait(embedder.embed({texts[index]}));
        EXPECT_NEAR(cosine(together[index], alone[0]), 1, 0.0005) << texts[index];
    }
}

// Models trained with a mark before each search and each text to be found are given it, each its own.
TEST_F(InstalledEmbedder, PutsTheModelsMarksBeforeSearchesAndPassages) {
    SentenceEmbedder marked(Directories::resources() / (std::string(SentenceEmbedder::installedModel.id) + ".gguf"),
                            {.id = "marked",
                             .passagePrefix = "passage: ",
                             .queryPrefix = "query: ",
                             .dimensions = SentenceEmbedder::installedModel.dimensions});
    const auto plain = wait(embedder.embed({"query: winter tyres", "passage: winter tyres"}));
    const auto query = wait(marked.embed({"winter tyres"}, SentenceEmbedder::Purpose::query));
    const auto passage = wait(marked.embed({"winter tyres"}));
    EXPECT_NEAR(cosine(query[0], plain[0]), 1, 0.0001);
    EXPECT_NEAR(cosine(passage[0], plain[1]), 1, 0.0001);
    EXPECT_LT(cosine(plain[0], plain[1]), 0.999);
}

TEST(SentenceEmbedder, ReportsAMissingOrDamagedModel) {
    const TemporaryDirectory folder;
    SentenceEmbedder embedder(folder.path() / "model.gguf");
    EXPECT_FALSE(embedder.isAvailable());
    EXPECT_THROW(wait(embedder.embed({"text"})), SentenceEmbedder::Unavailable);
    Files::write(folder.path() / "model.gguf", "GGUF" + std::string(2'000'000, 'x'));
    EXPECT_THROW(wait(embedder.embed({"text"})), SentenceEmbedder::Unavailable);
}

} // namespace
} // namespace Harnwick
