#include "Features/Search/SearchAnswerRules.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using namespace SearchAnswerRules;
using enum InferenceLocation;

TEST(SearchAnswer, AnswersByItselfOnlyOnThisDeviceAndWhenAsked) {
    EXPECT_TRUE(shouldAutoAnswer(true, false, onDevice));
    EXPECT_TRUE(shouldAutoAnswer(false, true, onDevice));
    EXPECT_FALSE(shouldAutoAnswer(false, false, onDevice));
    for (const auto location : {privateNetwork, cloud, linkedMac, demo})
        EXPECT_FALSE(shouldAutoAnswer(true, true, location)) << rawValue(location);
}

TEST(SearchAnswer, EstimatesTokensFromCharactersAndNeverZero) {
    const std::pair<std::string, std::int64_t> cases[] = {{"", 1},
                                                          {"abc", 1},
                                                          {"abcd", 1},
                                                          {std::string(100, 'a'), 27},
                                                          {std::string(3'700, 'a'), 1'000},
                                                          // Characters, not bytes.
                                                          {"αβγδεζηθικ", 2}};
    for (const auto& [text, tokens] : cases)
        EXPECT_EQ(tokenEstimate(text), tokens) << text.size();
}

TEST(SearchAnswer, OnlyACitationOfAListedSourceOpensEvidence) {
    const std::vector<AnswerSource> sources = {
        {.id = "r1", .title = "First"}, {.id = "AbC", .title = "Second", .url = URL::parse("https://a.example")}};
    EXPECT_EQ(evidenceFor("veltrose-evidence://abc", sources)->title, "Second");
    EXPECT_EQ(evidenceFor("veltrose-evidence://R1/", sources)->title, "First");
    for (const auto* link : {"veltrose-evidence://r2", "Veltrose-Evidence://r1", "https://r1/", "r1",
                             "javascript:alert(1)", "veltrose-evidence:r1", ""})
        EXPECT_FALSE(evidenceFor(link, sources)) << link;
}

TEST(SearchAnswer, CollapsesALongAnswerToAboutEightLinesAtAWord) {
    const std::string shortAnswer = "One line.\nAnother line.";
    EXPECT_EQ(collapsed(shortAnswer), shortAnswer);

    std::string lines;
    for (int line = 1; line <= 10; ++line)
        lines += "Line " + std::to_string(line) + "\n";
    EXPECT_EQ(collapsed(lines, 8), "Line 1\nLine 2\nLine 3\nLine 4\nLine 5\nLine 6\nLine 7\nLine 8…");

    // One long paragraph is cut at a space within the room of eight lines, never inside a word.
    std::string paragraph;
    while (paragraph.size() < 2'000)
        paragraph += "word ";
    const auto cut = collapsed(paragraph, 8, 50);
    EXPECT_TRUE(cut.ends_with("word…")) << cut;
    EXPECT_LE(cut.size(), 8 * 50 + std::string_view("…").size());
    EXPECT_GT(cut.size(), 7 * 50);
}

} // namespace
} // namespace Harnwick
