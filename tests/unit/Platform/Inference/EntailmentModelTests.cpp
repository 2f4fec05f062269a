#include "Platform/Inference/EntailmentModel.h"
#include "Platform/Storage/Files.h"
#include "support/TestSupport.h"

#include <fstream>

namespace Harnwick {
namespace {

const Path modelFile = Path(HARNWICK_MODEL_CACHE) / "mDeBERTa-v3-base-xnli-multilingual-nli-2mil7.gguf";
// ggml's threads spin while they wait for each other: beside the other tests that run at once, one is the quickest.
constexpr int threads = 1;

class EntailmentModelTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::filesystem::exists(modelFile))
            model = EntailmentModel::load(modelFile).release();
    }
    static void TearDownTestSuite() {
        delete model;
        model = nullptr;
    }
    void SetUp() override {
        if (!std::filesystem::exists(modelFile))
            GTEST_SKIP() << "The entailment model is missing; scripts/setup-models judge fetches it.";
        ASSERT_NE(model, nullptr);
    }

    static inline EntailmentModel* model = nullptr;
};

// The publisher's tokenizer's numbers for each text as the premise, with an empty hypothesis.
TEST_F(EntailmentModelTest, CutsTextsAsThePublishersTokenizer) {
    struct Case {
        std::string text;
        std::vector<std::int32_t> tokens;
    };
    const std::vector<Case> cases = {
        {"", {1, 2, 2}},
        {"  leading and   inner   spaces  ", {1, 260, 22120, 306, 33925, 260, 73129, 2, 2}},
        {"Straße in München, Grüße!", {1, 73006, 282, 34689, 262, 6283, 71633, 310, 2, 2}},
        {"Œuvre d'art à l'élysée — naïve café", {1,   260, 37771,  28066, 332, 278, 2800, 260, 370,   260, 281,
                                                 278, 362, 219171, 266,   662, 295, 4078, 858, 29924, 2,   2}},
        {"Zażółć gęślą jaźń. ŁÓDŹ",
         {1, 1516, 1611, 17312, 1210, 260, 57273, 3377, 81866, 433, 11970, 9162, 261, 27411, 3809, 404, 73298, 2, 2}},
        {"Het is een mooie dag in 's-Hertogenbosch",
         {1, 2999, 340, 657, 260, 21564, 266, 2472, 282, 260, 278, 264, 265, 30521, 176291, 75720, 2, 2}},
        {"नमस्ते दुनिया, यह एक परीक्षण है",
         {1, 260, 864, 209429, 1485, 8134, 28293, 262, 260, 4621, 1891, 260, 38783, 3226, 831, 2, 2}},
        {"Emoji 🙂🚀 and 👍🏽 too", {1, 416, 95267, 260, 8692, 240763, 306, 260, 72330, 231668, 6321, 2, 2}},
        {"ALL CAPS SHOUTING and MiXeD", {1, 31410, 42815, 400, 260, 134904, 47412, 306, 1785, 814, 266, 404, 2, 2}},
        {"日本語のテキスト、中文文本", {1, 260, 30906, 424, 165435, 293, 18885, 218224, 2, 2}},
        {"tab\there\nnewline", {1, 14330, 2848, 1547, 1398, 2, 2}},
        {"ﬁ ligature ① ＦＵＬＬＷＩＤＴＨ", {1, 1091, 30789, 10515, 334, 260, 63271, 225303, 12723, 2, 2}},
    };
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(model->tokens(text, ""), tokens) << text;
}

// The publisher's probabilities of entailment, from its tokenizer and weights in a plain forward pass.
TEST_F(EntailmentModelTest, AgreesWithThePublishersModel) {
    struct Case {
        std::string premise;
        std::string search;
        float entailment;
    };
    const std::vector<Case> cases = {
        {"Steuererklärung 2024. Belege für die Einkommensteuer bis Ende Juli beim Finanzamt einreichen.", "taxes",
         0.984F},
        {"Steuererklärung 2024. Belege für die Einkommensteuer bis Ende Juli beim Finanzamt einreichen.", "cooking",
         0.000F},
        {"Réunion du conseil. Le budget de l'école sera voté jeudi prochain à la mairie.", "a school budget", 0.980F},
        {"Cita con el dentista. El martes a las diez, llevar la tarjeta del seguro médico.", "buying a car", 0.004F},
        {"Ricetta della nonna. Lasagne al forno con ragù, besciamella e parmigiano.", "Italian food", 0.952F},
        {"Fietsreparatie. De achterband is lek en de remmen moeten worden afgesteld.", "repairing a bicycle", 0.999F},
        {"Przepis na pierogi. Ciasto z mąki i wody, farsz z ziemniaków, sera i smażonej cebuli.", "dumplings", 0.234F},
        {"Python tips. Use list comprehensions and f-strings; avoid mutable default arguments.", "snakes", 0.000F},
    };
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& each : cases)
        pairs.emplace_back(each.premise, "This note is about " + each.search + ".");
    const auto judged = model->judge(pairs, threads);
    ASSERT_EQ(judged.size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        EXPECT_NEAR(judged[index].entailment, cases[index].entailment, 0.02) << cases[index].search;
        EXPECT_NEAR(judged[index].entailment + judged[index].neutral + judged[index].contradiction, 1, 0.001);
    }
    // Alone, padded to no other pair's length, a pair is judged the same.
    const auto alone = model->judge(std::span(pairs).subspan(6, 1), threads);
    EXPECT_NEAR(alone[0].entailment, judged[6].entailment, 0.001);
}

TEST_F(EntailmentModelTest, TakesAnyText) {
    const std::string search = "This note is about taxes.";
    const std::string huge(100'000, 'a');
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"", ""}, {huge, search}, {search, huge}, {"\xFF\xE4\xB8 \xF7\xBF\xBF\xBF", "\xC0"}, {"[SEP] [CLS]", ""}};
    const auto judged = model->judge(pairs, threads);
    ASSERT_EQ(judged.size(), pairs.size());
    for (const auto& each : judged)
        EXPECT_NEAR(each.entailment + each.neutral + each.contradiction, 1, 0.001);
    // A long premise is cut from its end, so that the search is read whole.
    const auto whole = model->tokens("", search);
    const auto cut = model->tokens(huge, search);
    EXPECT_EQ(cut.size(), 512U);
    EXPECT_TRUE(std::equal(whole.begin() + 2, whole.end(), cut.end() - static_cast<std::ptrdiff_t>(whole.size() - 2)));
}

TEST(EntailmentModel, RefusesAFileThatIsNotTheModel) {
    const TemporaryDirectory folder;
    std::vector<Path> files = {folder.path() / "missing.gguf", folder.path() / "text.gguf",
                               Path(HARNWICK_MODEL_CACHE) / "paraphrase-multilingual-mpnet-base-v2.gguf"};
    Files::write(files[1], "GGUF" + std::string(2'000'000, 'x'));
    if (std::filesystem::exists(modelFile)) {
        // Its metadata whole, but not its tensors.
        std::ifstream model(modelFile, std::ios::binary);
        std::vector<char> start(40'000'000);
        model.read(start.data(), static_cast<std::streamsize>(start.size()));
        files.push_back(folder.path() / "truncated.gguf");
        Files::write(files.back(), {start.data(), start.size()});
    }
    for (const auto& file : files)
        EXPECT_EQ(EntailmentModel::load(file), nullptr) << file.filename();
}

} // namespace
} // namespace Harnwick
