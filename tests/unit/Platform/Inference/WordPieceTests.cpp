#include "Platform/Inference/WordPiece.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

// Numbered as listed; "▁" begins a word.
const std::vector<std::string_view> pieces = {
    "[PAD]",  "[UNK]", "[CLS]", "[SEP]", "▁Déclaration", "▁d",     "▁'", "▁impôts", "▁Paris", "▁paris",
    "▁un",    "▁u",    "aff",   "able",  "▁北",          "▁京",    "▁$", "▁5",      "▁a",     "▁é",
    "▁étude", "▁Ω",    "▁!",    "▁.",    "▁la",          "▁plage", "▁«", "▁»",      "ff",     "▁cafe",
};
const WordPiece cutter(pieces, 2, 3, 1);

std::vector<std::string_view> cut(std::string_view text, std::size_t most = 256) {
    std::vector<std::string_view> spelled;
    for (const auto token : cutter.tokens(text, most))
        spelled.push_back(pieces.at(static_cast<std::size_t>(token)));
    return spelled;
}

TEST(WordPiece, CutsAsTheModelsOwnTokenizerDoes) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> pieces;
    };
    const std::vector<Case> cases = {
        // Letter case and accents stay as written.
        {"Déclaration d'impôts", {"▁Déclaration", "▁d", "▁'", "▁impôts"}},
        {"Paris paris", {"▁Paris", "▁paris"}},
        {"étude é", {"▁étude", "▁é"}},
        // The longest piece from the start of the word, then the longest that goes on it.
        {"unaffable", {"▁un", "aff", "able"}},
        // A word that no pieces make up is one unknown word, not its first pieces and an unknown rest.
        {"unaffablez Paris", {"[UNK]", "▁Paris"}},
        {"cafés", {"[UNK]"}},
        // Every mark of punctuation, ASCII symbol and ideograph stands alone, also with no space around it.
        {"«la plage»!", {"▁«", "▁la", "▁plage", "▁»", "▁!"}},
        {"$5.", {"▁$", "▁5", "▁."}},
        {"北京", {"▁北", "▁京"}},
        // Spaces and line breaks of any kind part words; control and format characters go.
        {"a\u00A0Paris\n\tΩ", {"▁a", "▁Paris", "▁Ω"}},
        {"Par\u00ADis Pa\u200Bris\x01", {"▁Paris", "▁Paris"}},
        {"", {}},
        {" \n ", {}},
        // Bytes that are no character go too.
        {"Par\xFFis", {"▁Paris"}},
    };
    for (const auto& [text, expected] : cases) {
        auto whole = expected;
        whole.insert(whole.begin(), "[CLS]");
        whole.push_back("[SEP]");
        EXPECT_EQ(cut(text), whole) << text;
    }
}

TEST(WordPiece, TakesAWordOfMoreThanAHundredCharactersForUnknown) {
    std::string pairs;
    for (int count = 0; count < 49; ++count)
        pairs += "ff";
    // "un" and 49 pairs: 100 characters.
    EXPECT_EQ(cut("un" + pairs).size(), 52U);
    // "u" and 50 pairs: 101, which pieces would make up.
    EXPECT_EQ(cut("u" + pairs + "ff"), (std::vector<std::string_view>{"[CLS]", "[UNK]", "[SEP]"}));
    EXPECT_EQ(cut("u" + pairs).size(), 52U);
}

TEST(WordPiece, KeepsTheFirstTokensAndTheLast) {
    EXPECT_EQ(cut("unaffable Paris", 4), (std::vector<std::string_view>{"[CLS]", "▁un", "aff", "[SEP]"}));
    EXPECT_EQ(cut("Paris Paris Paris", 4), (std::vector<std::string_view>{"[CLS]", "▁Paris", "▁Paris", "[SEP]"}));
    EXPECT_EQ(cut("Paris", 2), (std::vector<std::string_view>{"[CLS]", "[SEP]"}));
}

} // namespace
} // namespace Harnwick
