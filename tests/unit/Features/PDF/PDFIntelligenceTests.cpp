#include "Core/Utilities/HarnwickError.h"
#include "Features/PDF/PDFIntelligenceService.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

#include <array>

namespace Harnwick {
namespace {

using namespace testing;

/// A PDF whose pages are drawn by these content streams, with /F1 a font that every reader knows.
std::string makeDrawnPDF(const std::vector<std::string>& drawings) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::vector<std::string> kids;
    for (const auto& drawing : drawings) {
        const auto number = objects.size() + 1;
        kids.push_back(fmt::format("{} 0 R", number));
        objects.push_back(fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 "
                                      "3 0 R >> >> /Contents {} 0 R >>",
                                      number + 1));
        objects.push_back(fmt::format("<< /Length {} >>\nstream\n{}\nendstream", drawing.size(), drawing));
    }
    objects[1] = fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", Text::join(kids, " "), drawings.size());

    std::string file = "%PDF-1.4\n";
    std::string table = fmt::format("xref\n0 {}\n0000000000 65535 f \n", objects.size() + 1);
    for (std::size_t index = 0; index < objects.size(); ++index) {
        table += fmt::format("{:010} 00000 n \n", file.size());
        file += fmt::format("{} 0 obj\n{}\nendobj\n", index + 1, objects[index]);
    }
    return file + table +
           fmt::format("trailer\n<< /Size {} /Root 1 0 R >>\nstartxref\n{}\n%%EOF\n", objects.size() + 1, file.size());
}

/// A PDF whose pages hold these lines. Lines are ASCII without parentheses.
std::string makePDF(const std::vector<std::vector<std::string>>& pages) {
    std::vector<std::string> drawings;
    for (const auto& lines : pages) {
        std::string drawing = "BT /F1 7 Tf 9 TL 20 770 Td";
        for (const auto& line : lines)
            drawing += fmt::format(" ({}) Tj T*", line);
        drawings.push_back(drawing + " ET");
    }
    return makeDrawnPDF(drawings);
}

std::string repeated(std::string_view piece, std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index)
        text += piece;
    return text;
}

struct PDFIntelligence : Test {
    std::filesystem::path save(const std::string& name, std::string_view bytes) {
        const auto path = folder.path() / name;
        Files::write(path, bytes);
        return path;
    }

    TemporaryDirectory folder;
    PDFIntelligenceService service;
};

TEST_F(PDFIntelligence, EveryPageEndsInALineFeedAndAShortFirstLineIsItsHeading) {
    const std::string longest(PDFIntelligenceService::longestHeading, 'x');
    const auto path = save("Guide.pdf", makePDF({{"Introduction", "The first page."},
                                                 {},
                                                 {longest, "Under the longest heading."},
                                                 {longest + "y", "A later line is never a heading."},
                                                 {"Index"}}));
    const auto summary = wait(service.read(path));
    EXPECT_EQ(summary.filename, "Guide.pdf");
    EXPECT_EQ(summary.pageCount, 5);
    EXPECT_EQ(summary.text,
              fmt::format("Introduction\nThe first page.\n\n{0}\nUnder the longest heading.\n{0}y\nA later "
                          "line is never a heading.\nIndex\n",
                          longest));
    EXPECT_THAT(summary.headings,
                ElementsAre(PDFHeading{1, "Introduction"}, PDFHeading{3, longest}, PDFHeading{5, "Index"}));
    EXPECT_EQ(service.extract(path), summary);
}

TEST_F(PDFIntelligence, APageNumberOrARunningHeadIsNoHeading) {
    const auto path = save("manual.pdf", makePDF({{"i", "Table of Contents", "1 Introduction . . . 1"},
                                                  {"1", "1 Introduction", "This manual describes the library."},
                                                  {"Manual", "2 Setup"},
                                                  {"Manual", "- 4 -", "3 Usage"},
                                                  {"Page 5 of 9", "xii", "Appendix"},
                                                  {"Manual", "Table of Contents"},
                                                  {"Civil", "A word in roman letters is no number."}}));
    EXPECT_THAT(wait(service.read(path)).headings,
                ElementsAre(PDFHeading{1, "Table of Contents"}, PDFHeading{2, "1 Introduction"},
                            PDFHeading{3, "Manual"}, PDFHeading{4, "3 Usage"}, PDFHeading{5, "Appendix"},
                            PDFHeading{7, "Civil"}));
}

TEST_F(PDFIntelligence, ARunningHeadWithItsPageNumberAndPageMarksOfManyLanguagesAreNoHeadings) {
    const std::string head = "Harbour Authority - Annual Report 2025";
    const auto path = save("report.pdf", makePDF({{"Harbour Authority", "Annual Report 2025", "Foreword"},
                                                  {head, "Page ii", "Contents"},
                                                  {head + " - 3", "- iv -", "The Year in Figures"},
                                                  {"4 - " + head, "Seite 5 von 8", "Ships and Cargo"},
                                                  {head + " | 5", "p. 6", "New Quays"},
                                                  {head, "pag. 7", "Staff"},
                                                  {"Chapter 7", "Closing Words"},
                                                  {"Chapter 8", "Appendix"}}));
    EXPECT_THAT(wait(service.read(path)).headings,
                ElementsAre(PDFHeading{1, "Harbour Authority"}, PDFHeading{2, "Contents"},
                            PDFHeading{3, "The Year in Figures"}, PDFHeading{4, "Ships and Cargo"},
                            PDFHeading{5, "New Quays"}, PDFHeading{6, "Staff"}, PDFHeading{7, "Chapter 7"},
                            PDFHeading{8, "Chapter 8"}));

    // One head on the left pages, with a date, and another on the right ones, below a title page without either.
    const std::string left = "Annual Report \u00b7 31 March 2025";
    const auto sides = save("sides.pdf", makePDF({{"The Harbour Year", "A report to the city"},
                                                  {left, "2", "Contents"},
                                                  {"3/8", "Harbour Authority", "The Year in Figures"},
                                                  {left, "\u2014 4 \u2014", "Ships and Cargo"},
                                                  {"Page 5 of 8", "Harbour Authority", "New Quays"},
                                                  {left, "S. 6", "Staff"},
                                                  {"Harbour Authority", "Closing Words", "7"},
                                                  {left, "Appendix", "8"}}));
    EXPECT_THAT(wait(service.read(sides)).headings,
                ElementsAre(PDFHeading{1, "The Harbour Year"}, PDFHeading{2, "Contents"},
                            PDFHeading{3, "The Year in Figures"}, PDFHeading{4, "Ships and Cargo"},
                            PDFHeading{5, "New Quays"}, PDFHeading{6, "Staff"}, PDFHeading{7, "Closing Words"},
                            PDFHeading{8, "Appendix"}));

    // A running head with its page's mark of words at one end.
    for (const auto* head :
         {"Page {} \u2014 Annual Report", "Annual Report \u00b7 Page {} of 5", "Seite {} | Jahresbericht"}) {
        const auto summary = PDFIntelligenceService::summarize("head.pdf", 5, [&](int page) {
            return page == 0 ? std::string("The Harbour Year\n")
                             : fmt::format("{}\nPart {}\n", fmt::format(fmt::runtime(head), page + 1), page + 1);
        });
        ASSERT_EQ(summary.headings.size(), 5U) << head;
        EXPECT_EQ(summary.headings[1], (PDFHeading{2, "Part 2"})) << head;
        EXPECT_EQ(summary.headings[4], (PDFHeading{5, "Part 5"})) << head;
    }

    // Page marks set between dashes or brackets, without the word for "page", or in other scripts.
    const std::vector<std::string> marks = {"\u2014 Page 2 of 9 \u2014",
                                            "3 of 9",
                                            "[Page 4]",
                                            "\u0421\u0442\u0440. 5 \u0438\u0437 9",
                                            "\u7b2c 6 \u9875\uff0c\u5171 9 \u9875",
                                            "7\u30da\u30fc\u30b8",
                                            "Sayfa 8",
                                            "(9/9)"};
    const auto marked = PDFIntelligenceService::summarize("marks.pdf", 9, [&](int page) {
        return page == 0 ? std::string("The Harbour Year\n")
                         : fmt::format("{}\nPart {}\n", marks[static_cast<std::size_t>(page) - 1], page + 1);
    });
    ASSERT_EQ(marked.headings.size(), 9U);
    for (int page = 2; page <= 9; ++page)
        EXPECT_EQ(marked.headings[static_cast<std::size_t>(page) - 1], (PDFHeading{page, fmt::format("Part {}", page)}))
            << marks[static_cast<std::size_t>(page) - 2];
}

TEST_F(PDFIntelligence, ARunningHeadOnTheFirstPageTooHeadsNoPageButATitlePage) {
    const std::string paragraph = "The harbour authority looked after the quays, the lights and the ferries of the "
                                  "bay all year, and this part tells what it did, what it spent and what it plans "
                                  "for the year to come, with figures for each of its four harbours and the island.";
    constexpr std::array<std::string_view, 7> romans = {"i", "ii", "iii", "iv", "v", "vi", "vii"};
    // Heads of many kinds, the page's number in arabic or roman figures among them.
    const std::vector<std::string> heads = {
        "Harbour Authority \u2013 31 March 2026 \u2013 Page {} of 6",
        "Harbour Authority \u00b7 Annual Report 2025",
        "Annual Report 2025 \u00b7 {roman}",
        "{ROMAN} | Jahresbericht 2025 der Hafenbeh\u00f6rde",
        "Rapport annuel 2025 \u2014 p. {}",
        "Informe anual 2025 \u00b7 {}/6",
    };
    const auto headOf = [&](const std::string& head, int page) {
        const auto roman = std::string(romans[static_cast<std::size_t>(page) - 1]);
        return fmt::format(fmt::runtime(head), page, fmt::arg("roman", roman),
                           fmt::arg("ROMAN", Text::uppercased(roman)));
    };
    for (const auto& head : heads) {
        SCOPED_TRACE(head);
        const auto summary = PDFIntelligenceService::summarize("report.pdf", 6, [&](int index) {
            return fmt::format("{}\nPart {}\n{}\n", headOf(head, index + 1), index + 1, paragraph);
        });
        ASSERT_EQ(summary.headings.size(), 6U);
        for (int page = 1; page <= 6; ++page)
            EXPECT_EQ(summary.headings[static_cast<std::size_t>(page) - 1],
                      (PDFHeading{page, fmt::format("Part {}", page)}));

        // Above a title page's few words it is the document's title.
        const auto titled = PDFIntelligenceService::summarize("report.pdf", 6, [&](int index) {
            return index == 0 ? fmt::format("{}\nA report to the city\n", headOf(head, 1))
                              : fmt::format("{}\nPart {}\n{}\n", headOf(head, index + 1), index + 1, paragraph);
        });
        ASSERT_FALSE(titled.headings.empty());
        EXPECT_EQ(titled.headings[0], (PDFHeading{1, headOf(head, 1)}));
        EXPECT_EQ(titled.headings.back(), (PDFHeading{6, "Part 6"}));

        // A first page of few words that shows a number past the first, as a foreword at "ii" does, is no title page.
        const auto foreword = PDFIntelligenceService::summarize("report.pdf", 6, [&](int index) {
            return index == 0 ? fmt::format("{}\nForeword\nWe thank the city.\n", headOf(head, 2))
                              : fmt::format("{}\nPart {}\n{}\n", headOf(head, index + 2), index + 2, paragraph);
        });
        ASSERT_FALSE(foreword.headings.empty());
        const bool showsNumber = headOf(head, 1) != headOf(head, 2);
        EXPECT_EQ(foreword.headings[0], (PDFHeading{1, showsNumber ? "Foreword" : headOf(head, 2)}));
    }

    // The number on a page of its own, at its head or its foot; a lone year on a title page is none.
    const std::vector<std::tuple<std::string, std::string>> firstPages = {
        {"Annual Report 2025\nForeword\nWe thank the city.\n- ii -\n", "Foreword"},
        {"Annual Report 2025\nii\nForeword\nWe thank the city.\n", "Foreword"},
        {"Annual Report 2025\nForeword\nWe thank the city.\nPage 2 of 6\n", "Foreword"},
        {"Annual Report 2025\nA report to the city\n2025\n", "Annual Report 2025"},
        {"Annual Report 2025\nA report to the city\n1\n", "Annual Report 2025"},
    };
    for (const auto& [first, heading] : firstPages) {
        SCOPED_TRACE(first);
        const auto summary = PDFIntelligenceService::summarize("report.pdf", 6, [&](int index) {
            return index == 0 ? first : fmt::format("Annual Report 2025\nPart {}\n{}\n{}\n", index, paragraph, index);
        });
        ASSERT_FALSE(summary.headings.empty());
        EXPECT_EQ(summary.headings[0], (PDFHeading{1, heading}));
    }

    // A roman number that is part of a heading's words keeps the headings apart.
    const auto wars = PDFIntelligenceService::summarize("wars.pdf", 3, [&](int index) {
        return fmt::format("{}\n{}\n", std::array{"World War I", "World War II", "World War III"}[index], paragraph);
    });
    EXPECT_THAT(wars.headings, ElementsAre(PDFHeading{1, "World War I"}, PDFHeading{2, "World War II"},
                                           PDFHeading{3, "World War III"}));
}

TEST_F(PDFIntelligence, TextThatStandsApartOnThePageIsReadApart) {
    // Two columns whose headings and lines share baselines, and a line set wide with word spacing.
    const auto path =
        save("columns.pdf",
             makeDrawnPDF(
                 {"BT /F1 14 Tf 72 700 Td (3 Fares) Tj 234 0 Td (4 Safety) Tj ET "
                  "BT /F1 10 Tf 72 680 Td (Adults pay the full fare on) Tj 234 0 Td (Life jackets are under each) Tj "
                  "0 -12 Td (seat of the boat.) Tj -234 0 Td (every crossing of the bay.) Tj ET "
                  "BT /F1 10 Tf 6 Tw 72 600 Td (Wide words stay on one line) Tj ET",
                  "BT /F1 14 Tf 72 700 Td (5 Timetable) Tj 234 0 Td (6 Contact) Tj ET"}));
    const auto summary = wait(service.read(path));
    EXPECT_THAT(summary.headings, ElementsAre(PDFHeading{1, "3 Fares"}, PDFHeading{2, "5 Timetable"}));
    for (const auto* line : {"3 Fares\n4 Safety\n", "\nevery crossing of the bay.\n", "\nWide words stay on one line",
                             "\n5 Timetable\n6 Contact\n"})
        EXPECT_THAT(summary.text, HasSubstr(line));
    EXPECT_THAT(summary.text, AllOf(Not(HasSubstr("Fares4")), Not(HasSubstr("bay.Life"))));
}

TEST_F(PDFIntelligence, TextAndHeadingsAreCutAfterEveryPageIsRead) {
    std::vector<std::vector<std::string>> pages;
    for (int number = 1; number <= 50; ++number) {
        pages.push_back({fmt::format("Chapter {}", number)});
        for (int line = 0; line < 40; ++line)
            pages.back().push_back(fmt::format("Line {} of chapter {} goes on for a good many words.", line, number));
    }
    const auto summary = wait(service.read(save("long.pdf", makePDF(pages))));
    EXPECT_EQ(summary.pageCount, 50);
    EXPECT_EQ(Text::count(summary.text), PDFIntelligenceService::longestText);
    EXPECT_THAT(summary.text, StartsWith("Chapter 1\nLine 0 of chapter 1 "));
    ASSERT_EQ(summary.headings.size(), PDFIntelligenceService::mostHeadings);
    EXPECT_EQ(summary.headings.back(), (PDFHeading{40, "Chapter 40"}));
}

TEST_F(PDFIntelligence, ADocumentWithoutTextHasALineFeedForEachPageAndGivesTheIndexNoText) {
    const auto empty = save("empty.pdf", makePDF({}));
    EXPECT_EQ(wait(service.read(empty)), (PDFDocumentSummary{.filename = "empty.pdf"}));
    const auto scan = save("scan.pdf", makePDF({{}, {}, {}}));
    EXPECT_EQ(wait(service.read(scan)), (PDFDocumentSummary{.filename = "scan.pdf", .pageCount = 3, .text = "\n\n\n"}));
    EXPECT_EQ(wait(service.readText(scan)), "");
    EXPECT_EQ(wait(service.readText(save("one.pdf", makePDF({{"One line"}})))), "One line\n");
}

TEST_F(PDFIntelligence, WhatIsNoReadablePDFIsRefusedByItsName) {
    const auto whole = makePDF({{"A page of text"}, {"Another"}});
    const std::vector<std::pair<std::string, std::string>> files{
        {"x.pdf", "Only some words in a text file.\n"},
        {"cut short.pdf", whole.substr(0, whole.size() / 2)},
        {"empty.pdf", ""},
    };
    for (const auto& [name, bytes] : files) {
        const auto path = save(name, bytes);
        try {
            wait(service.read(path));
            ADD_FAILURE() << name << " was read";
        } catch (const HarnwickError& error) {
            EXPECT_EQ(error.kind(), HarnwickError::Kind::fileUnsupported);
            EXPECT_STREQ(error.what(), ("This file type isn’t supported: " + name).c_str());
        }
        EXPECT_THROW(wait(service.readText(path)), HarnwickError);
    }
    EXPECT_THROW(service.extract(folder.path() / "missing.pdf"), HarnwickError);
}

TEST_F(PDFIntelligence, FindGivesTheTextAroundTheFirstMatchInItsOwnCase) {
    // Characters, not bytes: each thumb is four bytes, and each "é" two code points.
    const auto thumbs = [](std::size_t count) { return repeated("👍", count); };
    const auto accents = repeated("e\u0301", 500);
    const PDFDocumentSummary summary{.text = thumbs(200) + "The WEATHER Report\n" + accents + "weather" + thumbs(10)};
    const auto excerpt = service.find("  weather report\t", summary);
    // The excerpt ends before the word that its last character would cut, and its last line feed.
    EXPECT_EQ(excerpt, thumbs(116) + "The WEATHER Report");

    struct Case {
        std::string_view query;
        std::string text;
        std::string found;
    };
    const std::vector<Case> cases{
        {"Weather", "Hello Weather", "Hello Weather"},
        {"start", "Start " + thumbs(500), "Start " + thumbs(399)},
        {"end", thumbs(50) + " the END", thumbs(50) + " the END"},
        // Both cuts fall inside a word: the excerpt begins at the next whole word and ends after the last one.
        {"encoding rules", repeated("alphabet ", 40) + "Distinguished Encoding Rules" + repeated(" omega", 100),
         repeated("alphabet ", 11) + "Distinguished Encoding Rules" + repeated(" omega", 66)},
        {" \n\t ", "Anything", "Enter a heading or phrase to find."},
        {"", "Anything", "Enter a heading or phrase to find."},
        {"  Zzzz \n", "zz zz", "“Zzzz” was not found in this PDF."},
        // In small letters "İ" has two code points, so offsets there are not those of the text.
        {"STRASSE straße", repeated("İ", 300) + "Strasse Straße" + repeated("x", 500),
         repeated("İ", 120) + "Strasse Straße" + repeated("x", 400)},
        // A phrase that the page wraps onto the next line, or that was typed with other spaces.
        {"tells what the year", "This report tells what the\nyear brought.",
         "This report tells what the\nyear brought."},
        {"what  the\tyear", "Tells what the \n\n  year brought.", "Tells what the \n\n  year brought."},
        {"the harbour", "Ports of the\u00a0Harbour", "Ports of the\u00a0Harbour"},
        // A word that the page breaks at a line's end with a hyphen, and one with a hyphen of its own.
        {"the annual report", "Read the annual re-\nport.", "Read the annual re-\nport."},
        {"a well-known port", "A well-\n  known port.", "A well-\n  known port."},
        {"the report", "In the re\u00adport.", "In the re\u00adport."},
        {"re port", "The re-\nport.", "“re port” was not found in this PDF."},
        // A phrase that runs on to the next page, past a page's number and the running head.
        {"what the year brought",
         "It tells what the\n3\nAnnual Report 2025 \u00b7 4\nyear brought.\nAnnual Report "
         "2025 \u00b7 5\n",
         "It tells what the\n3\nAnnual Report 2025 \u00b7 4\nyear brought.\nAnnual Report 2025 \u00b7 5"},
        {"the annual report", "Read the annual re-\n\u2014 7 \u2014\nport.",
         "Read the annual re-\n\u2014 7 \u2014\nport."},
    };
    for (const auto& [query, text, found] : cases)
        EXPECT_EQ(service.find(query, {.text = text}), found) << query;
}

TEST_F(PDFIntelligence, ThePageForTheAssistantHoldsTheWholeText) {
    const PDFDocumentSummary summary{
        .filename = "report.pdf", .pageCount = 2, .text = "Results\nAll good.\n\n", .headings = {{1, "Results"}}};
    const auto page = service.pageContent(summary);
    EXPECT_EQ(page.title, "report.pdf");
    EXPECT_EQ(page.url.string(), "file://report.pdf");
    EXPECT_EQ(page.readerText, summary.text);
    EXPECT_THAT(page.paragraphs, ElementsAre(summary.text));
    EXPECT_THAT(page.headings, ElementsAre("Results"));
    EXPECT_THAT(page.metadata, ElementsAre(Pair("pages", "2")));
    EXPECT_FALSE(page.author || page.publishedAt || page.schemaJSON || page.selectedText || page.searchResults);
    EXPECT_EQ(service.pageContent({.filename = "two words.pdf"}).url.string(), "about:blank");
}

} // namespace
} // namespace Harnwick
