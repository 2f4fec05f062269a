#include "Platform/Inference/LlamaCppRuntime.h"
#include "Platform/Inference/SentenceEmbedder.h"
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

TEST_F(InstalledEmbedder, AgreesWithThePublishersScores) {
    const auto vectors = wait(embedder.embed(
        {"How do I keep my canine from getting parasites?", "A monthly tablet protects dogs against fleas and worms.",
         "The central bank raised interest rates again.", "Knead the dough for ten minutes."}));
    EXPECT_NEAR(cosine(vectors[0], vectors[1]), 0.444, 0.02);
    EXPECT_NEAR(cosine(vectors[0], vectors[2]), -0.063, 0.02);
    EXPECT_NEAR(cosine(vectors[0], vectors[3]), 0.125, 0.02);
}

TEST_F(InstalledEmbedder, TakesAnyTextWhileTheLanguageModelIsBusy) {
    std::promise<void> release;
    LlamaCppRuntime::shared().post([busy = release.get_future().share()](const auto&) { busy.wait(); });
    for (const auto& vector :
         wait(embedder.embed({"", std::string(100'000, '!'), "\xFF\xE4\xB8 \xF7\xBF\xBF\xBF", "你好 🙂"})))
        EXPECT_NEAR(cosine(vector, vector), 1, 0.001);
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
