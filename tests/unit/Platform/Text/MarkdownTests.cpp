#include "Platform/Text/Markdown.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using Kind = MarkdownBlock::Kind;

std::string joined(const std::vector<TextRun>& runs) {
    std::string text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

std::vector<std::string> linksIn(const std::vector<TextRun>& runs) {
    std::vector<std::string> links;
    for (const auto& run : runs) {
        if (run.link)
            links.push_back(*run.link);
    }
    return links;
}

MarkdownBlock paragraph(std::string text) {
    return {.text = {TextRun{std::move(text)}}};
}

MarkdownBlock item(std::vector<MarkdownBlock> blocks, std::optional<bool> isDone = std::nullopt) {
    return {.kind = Kind::item, .isDone = isDone, .blocks = std::move(blocks)};
}

std::vector<std::vector<TextRun>> cells(std::vector<std::string> texts) {
    std::vector<std::vector<TextRun>> row;
    for (auto& text : texts)
        row.push_back(text.empty() ? std::vector<TextRun>() : std::vector{TextRun{std::move(text)}});
    return row;
}

TEST(InlineMarkdown, SpansThatTheParserLeavesUnbalancedReachNoFurtherThanTheirLine) {
    // md4c leaves an emphasis that it never entered after "[](*)", and enters one that it never leaves in "[c](*)*".
    for (const auto* text :
         {"[](*)* ", "[](*)* what is this?", "**[](x)** *y* [](*)*", "a *b [c](*)* d\nnext", "*[](*)*[](*)**\n**x**"}) {
        const auto runs = parseInlineMarkdown(text);
        EXPECT_EQ(parseInlineMarkdown(text), runs) << text;
        const auto shown = joined(runs);
        EXPECT_TRUE(Text::contains(shown, "what is this?") || !Text::contains(text, "what")) << text;
        if (Text::contains(text, "next"))
            EXPECT_EQ(runs.back(), TextRun{"\nnext"});
    }
    EXPECT_EQ(parseInlineMarkdown("**[](x)** *y* [](*)*")[1], (TextRun{.text = "y", .isItalic = true}));
}

TEST(Markdown, ABareAddressEndsBeforePunctuationAndEverySpace) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"See https://tides.example/high-water.\u00A0Then the ebb.", "https://tides.example/high-water"},
        {"(https://wiki.example/Tide_(sea)).", "https://wiki.example/Tide_(sea)"},
        {"“https://tides.example/”, she wrote", "https://tides.example/"},
        {"Is it https://tides.example/a?b=1&c=2?!", "https://tides.example/a?b=1&c=2"},
        {"at https://tides.example/x\u202Fnow", "https://tides.example/x"},
        {"HTTP://Tides.example/Ok; then", "HTTP://Tides.example/Ok"},
        {"潮汐は https://tides.example/見る。次は", "https://tides.example/見る"},
        {"https://wiki.example/Hartree–Fock…", "https://wiki.example/Hartree–Fock"},
        {"[the tides](https://tides.example/a).", "https://tides.example/a"},
    };
    for (const auto& [text, address] : cases) {
        const auto runs = parseInlineMarkdown(text);
        EXPECT_EQ(linksIn(runs), std::vector{address}) << text;
        if (!text.starts_with('['))
            EXPECT_EQ(joined(runs), text);
        EXPECT_EQ(linksIn(parseMarkdown(text).at(0).text), std::vector{address}) << text;
    }
    for (const auto* text :
         {"xhttps://tides.example", "`https://tides.example`", "https://", "see https://.", "tides.example/high-water"})
        EXPECT_TRUE(linksIn(parseInlineMarkdown(text)).empty()) << text;
}

TEST(Markdown, AnAnswerReadsAsItsBlocks) {
    const auto blocks = parseMarkdown("## Tides\n\n"
                                      "| Day | High *water* |\n|---|--:|\n| Monday | 06:12 |\n\n"
                                      "```python\nprint(\"# not a heading\")\n\n  x = 1\n```\n"
                                      "1. First\n2. Second\n   - inner\n\n"
                                      "> Quoted\n> again <b>here</b>\n\n"
                                      "- [x] done\n- [ ] not yet\n\n---\n"
                                      "Line one\nline two");
    const std::vector<MarkdownBlock> expected{
        {.kind = Kind::heading, .level = 2, .text = {TextRun{"Tides"}}},
        {.kind = Kind::table,
         .rows = {{{TextRun{"Day"}}, {TextRun{"High "}, TextRun{.text = "water", .isItalic = true}}},
                  cells({"Monday", "06:12"})},
         .headerRows = 1,
         .columns = {MarkdownBlock::Alignment::start, MarkdownBlock::Alignment::end}},
        {.kind = Kind::code, .text = {TextRun{.text = "print(\"# not a heading\")\n\n  x = 1", .isCode = true}}},
        {.kind = Kind::numbers,
         .blocks = {item({paragraph("First")}),
                    item({paragraph("Second"), {.kind = Kind::bullets, .blocks = {item({paragraph("inner")})}}})}},
        {.kind = Kind::quote, .blocks = {paragraph("Quoted\nagain <b>here</b>")}},
        {.kind = Kind::bullets, .blocks = {item({paragraph("done")}, true), item({paragraph("not yet")}, false)}},
        {.kind = Kind::rule},
        paragraph("Line one\nline two"),
    };
    EXPECT_EQ(blocks, expected);
    EXPECT_EQ(plainText(blocks), "Tides\nDay, High water\nMonday, 06:12\nprint(\"# not a heading\")\n\n  x = 1\n"
                                 "1. First\n2. Second\n• inner\nQuoted\nagain <b>here</b>\n• done\n• not yet\n"
                                 "Line one\nline two");
}

TEST(Markdown, ARowWithAnUnescapedBarKeepsEveryCell) {
    const auto blocks = parseMarkdown("| Name | Price |\n|---|---|\n| Kettle | Steel | $3 |\n"
                                      "| Tea \\| Cups | $4 |\n| 4 |\n\nNot a table:\n| one line |");
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0].rows, (std::vector{cells({"Name", "Price"}), cells({"Kettle | Steel", "$3"}),
                                           cells({"Tea | Cups", "$4"}), cells({"4", ""})}));
    EXPECT_EQ(blocks[1], paragraph("Not a table:\n| one line |"));
}

TEST(Markdown, AnUnfinishedTextReadsAsFarAsItGoes) {
    // As an answer streams in: a fence that is still open is code to the end, and nothing is lost.
    EXPECT_EQ(parseMarkdown("Run:\n```sh\nls -l\n"),
              (std::vector<MarkdownBlock>{paragraph("Run:"),
                                          {.kind = Kind::code, .text = {TextRun{.text = "ls -l", .isCode = true}}}}));
    EXPECT_EQ(parseMarkdown("```"), (std::vector<MarkdownBlock>{{.kind = Kind::code}}));
    EXPECT_TRUE(parseMarkdown("").empty());
    EXPECT_TRUE(parseMarkdown(" \n\n").empty());
    EXPECT_EQ(parseMarkdown("bad \xFF byte"), (std::vector{paragraph("bad \uFFFD byte")}));
}

} // namespace
} // namespace Harnwick
