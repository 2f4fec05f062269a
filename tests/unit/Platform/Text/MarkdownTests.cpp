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

std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t count = 0; count < times; ++count)
        result += text;
    return result;
}

/// How many quotes and lists hold one another at the deepest.
int nestingOf(const std::vector<MarkdownBlock>& blocks) {
    int deepest = 0;
    for (const auto& block : blocks) {
        const bool nests = block.kind == Kind::quote || block.kind == Kind::bullets || block.kind == Kind::numbers;
        deepest = std::max(deepest, nestingOf(block.blocks) + (nests ? 1 : 0));
    }
    return deepest;
}

TEST(Markdown, BlocksNestedPastTheDeepestKeptGoOnAsTextWithTheirMarks) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {repeated("> ", 10'000) + "deep", repeated("> ", 10'000 - 8) + "deep"},
        {repeated("- ", 10'000) + "deep", repeated("• ", 10'000 - 8) + "deep"},
        {repeated("1. ", 10'000) + "deep", repeated("1. ", 10'000 - 8) + "deep"},
        {repeated("> - ", 3'000) + "deep", repeated("> • ", 3'000 - 4) + "deep"},
    };
    for (const auto& [text, rest] : cases) {
        const auto blocks = parseMarkdown(text);
        EXPECT_EQ(nestingOf(blocks), 8) << text.substr(0, 8);
        EXPECT_TRUE(plainText(blocks).ends_with(rest)) << text.substr(0, 8);
    }
    // Written as people write lists: one item a line, each within the one before, with text of its own.
    std::string outline;
    for (int level = 0; level < 40; ++level)
        outline += std::string(2 * level, ' ') + "- level " + std::to_string(level) + "\n";
    const auto blocks = parseMarkdown(outline);
    EXPECT_EQ(nestingOf(blocks), 8);
    const auto plain = plainText(blocks);
    EXPECT_TRUE(Text::contains(plain, "• level 7\n• level 8\n• level 9\n")) << plain;
    EXPECT_TRUE(plain.ends_with("• level 38\n• level 39")) << plain;
    // A text that nests no deeper than that keeps all its blocks.
    MarkdownBlock deepest = paragraph("deep");
    for (int level = 0; level < 8; ++level)
        deepest = {.kind = Kind::quote, .blocks = {std::move(deepest)}};
    EXPECT_EQ(parseMarkdown(repeated("> ", 8) + "deep"), std::vector{deepest});
}

TEST(Markdown, AnAddressAmongManyBracketsIsReadOnce) {
    // Each bracket taken off the end counted those of the whole address again, and each start of an address
    // without a host read on to the end of the text.
    const auto closed = "See https://tides.example/a" + repeated(")", 100'000);
    EXPECT_EQ(linksIn(parseInlineMarkdown(closed)), std::vector<std::string>{"https://tides.example/a"});
    EXPECT_EQ(joined(parseInlineMarkdown(closed)), closed);
    const auto hostless = repeated("https://(", 10'000) + "x" + repeated(")", 10'000);
    EXPECT_TRUE(linksIn(parseInlineMarkdown(hostless)).empty());
    EXPECT_EQ(joined(parseMarkdown(hostless).at(0).text), hostless);
}

} // namespace
} // namespace Harnwick
