#include "Core/Page/PageContentExtractor.h"
#include "Core/Page/PageExtractorJavaScript.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Web/OfflineWebView.h"
#include "support/TestPage.h"

#include <fmt/format.h>

#include <fstream>

namespace Harnwick {
namespace {

using namespace testing;

class PageExtractor : public Test {
    /// Sets the process up for the web engine.
    TestPage engine_;
};

std::optional<PageContent> extract(std::string html, const URL& url = URL("https://example.com/")) {
    OfflineWebView offline;
    wait(offline.load(std::move(html), url));
    const auto script = PageExtractorJavaScript::source() + std::string(PageExtractorJavaScript::invocation);
    return PageContentExtractor::parse(wait(offline.view().evaluate(script)), url, "");
}

TEST_F(PageExtractor, ReadsNothingHiddenOrTyped) {
    const auto page = extract("<title>T</title><h1>Shown</h1><h2 hidden>secret</h2><form><h2>secret</h2>"
                              "<input name=pin value=secret><textarea id=note>secret</textarea></form>")
                          .value();
    EXPECT_THAT(page.headings, ElementsAre("Shown"));
    EXPECT_THAT(page.forms, ElementsAre(Field(&PageFormField::isSensitive, true), Field(&PageFormField::name, "note")));
    EXPECT_THAT(page.encoded(), Not(HasSubstr("secret")));
    EXPECT_EQ(PageContent::decode(page.encoded()), page);
}

TEST_F(PageExtractor, ReadsNothingOfAPaymentPage) {
    EXPECT_FALSE(extract("<h1>Order</h1><input autocomplete=cc-number>"));
}

TEST_F(PageExtractor, DecodesAResultsTargetOnce) {
    const auto page = extract("<div class=result><a class=result__a href='/l/?uddg=https://a.example/x%2526y'>Title</a>"
                              "<p class=result__snippet>A snippet that is long enough to be kept.</p></div>",
                              URL("https://html.duckduckgo.com/html/?q=x"));
    EXPECT_THAT(page.value().searchResults.value(),
                ElementsAre(Field(&PageSearchResult::url, URL("https://a.example/x%26y"))));
}

TEST_F(PageExtractor, ReadsTheTextInTheOrderOfThePage) {
    const std::string first = "The ferry has crossed the bay every half hour since the old pier was rebuilt.";
    const std::string second = "Children under twelve travel free when an adult with a ticket is with them.";
    struct Case {
        const char* name;
        std::string html;
        std::string readerText;
    };
    const Case cases[] = {
        {"interleaved",
         "<title>Ferry</title><main><h1>The ferry</h1><p>" + first +
             "</p><ul><li>Early boat</li><li>Late boat</li></ul><h2>Fares</h2><h3>Children</h3><p>" + second +
             "</p></main>",
         "Ferry\n\nThe ferry\n\n" + first + "\n\nEarly boat\nLate boat\n\nFares\nChildren\n\n" + second},
        // The heading keeps its place, and the title that it repeats goes.
        {"a heading that repeats the title",
         "<title>Le marché du village</title><nav><h2>Menu</h2></nav><h1>Le  marché du village</h1><p>" + first +
             "</p>",
         "\n\nMenu\nLe marché du village\n\n" + first},
        {"a heading unlike the title", "<title>Le marché</title><h1>Le marché du village</h1><p>" + first + "</p>",
         "Le marché\n\nLe marché du village\n\n" + first},
        {"without a title, from preformatted text", "<pre>" + first + "</pre><h2>Fares</h2><pre>" + second + "</pre>",
         "\n\n" + first + "\n\nFares\n\n" + second},
        {"preformatted text beside paragraphs", "<p>" + first + "</p><pre>" + second + "</pre>", "\n\n" + first},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(extract(each.html).value().readerText, each.readerText);
    }
}

TEST_F(PageExtractor, LeavesOutATitleThatIsItsHeadingBesideTheNameOfTheSite) {
    const std::string heading = "El mercado del pueblo";
    // The ways a page names its site and its sections: its metadata, its front page's link, its navigation.
    const std::string named = "<meta property=og:site_name content='Diario del Sur'>";
    const std::string linked = "<header><a href='/'><img alt='Le Monde' src='data:,'></a></header>";
    const std::string navigation = "<nav aria-label=Breadcrumb><a href='/noticias/'>Noticias</a></nav>";
    const std::string everything = named + linked + navigation;
    struct Case {
        std::string title;
        bool isKept;
        /// As the page's HTML writes it, when it is not the one above.
        std::string pageHeading = {};
        std::string site = {};
        std::string address = "https://www.sur.example/mercado";
    };
    const Case cases[] = {
        {heading + " | Diario del Sur", false},
        {heading + " - Diario del Sur", false},
        {heading + " \u2014 Diario del Sur", false},
        {heading + " \u00b7 Sur", false},
        {"Diario del Sur | " + heading, false},
        {"Sur: " + heading, false},
        {heading + ".", false},
        {"\u201c" + heading + "\u201d", false},
        {"\u00ab " + heading + " \u00bb", false},
        {"  EL MERCADO  del pueblo ", false},
        {heading + " :: Diario del Sur", false},
        {"Sur \u203a Noticias \u203a " + heading, false},
        {heading + "|Sur", false},
        {"Diario del Sur | " + heading + " | Noticias", false},
        {heading + " (Diario del Sur)", false},
        {"[Le Monde] " + heading, false},
        {"\u300c" + heading + "\u300d", false},
        {heading + " \uff0d Diario del Sur", false},
        {heading + " | sur.example", false},
        {"El Mercado Del Pueblo \u2013 Wikipedia", false, {}, "<meta name=application-name content=Wikipedia>"},
        {"Le marche du village | Le Monde", false, "Le march\u00e9 du village"},
        {"Le march\u00e9 du village | Le Monde", false, "Le march\u00e9 du village",
         "<meta property=og:site_name content='Le Monde.fr'>"},
        {"Fish &amp;amp; chips on the pier - Sur", false, "Fish &amp; chips on the pier"},
        {"Review: the new island ferry | Sur", false, "Review: the new island ferry"},
        // The heading's own marks, which the title may leave out or write otherwise.
        {"\u00bfAbre el mercado del pueblo? | Sur", false, "\u00bfAbre el mercado del pueblo?"},
        {"El mercado del pueblo abre hoy | Sur", false, "El mercado del pueblo abre hoy\u2026"},
        {"Las ventas suben un 12 | Sur", false, "Las ventas suben un 12%"},
        {"\u00a1Vuelve el mercado! | Sur", false, "\u00a1Vuelve el mercado! \U0001F389"},
        {"El mercado del pueblo abre hoy\u2026 | Sur", false, "El mercado del pueblo abre hoy\u2026"},
        {"Las ventas suben un 12% | Sur", false, "Las ventas suben un 12%"},
        {"\u00a1Vuelve el mercado! \U0001F389 | Sur", false, "\u00a1Vuelve el mercado! \U0001F389"},
        {"\u00bfAbre el mercado? \u2013 Sur", false, "\u00bfAbre el mercado?"},
        {"El \"Mercado\" del pueblo | Sur", false, "El \u201cMercado\u201d del pueblo"},
        {"El \u00abMercado\u00bb del pueblo | Sur", false, "El \u201cMercado\u201d del pueblo"},
        {"Contacto | Ayuntamiento de Villanueva de la Serena", false, "Contacto",
         "<meta property=og:site_name content='Ayuntamiento de Villanueva de la Serena'>"},
        {"Contacto - Villanueva de la Serena", false, "Contacto", "<p>",
         "https://www.villanuevadelaserena.es/contacto"},
        {"\u0647\u0644 \u064a\u0641\u062a\u062d \u0627\u0644\u0633\u0648\u0642 | \u0635\u062d\u064a\u0641\u0629", false,
         "\u0647\u0644 \u064a\u0641\u062a\u062d \u0627\u0644\u0633\u0648\u0642\u061f",
         "<meta property=og:site_name content='\u0635\u062d\u064a\u0641\u0629'>"},
        {"\u5e02\u5834\u306f\u958b\u3044\u3066\u3044\u307e\u3059\u304b\uff5c\u5357\u65e5\u5831", false,
         "\u5e02\u5834\u306f\u958b\u3044\u3066\u3044\u307e\u3059\u304b\uff1f",
         "<meta property=og:site_name content='\u5357\u65e5\u5831'>"},
        {"\u5e02\u573a\u5f00\u95e8\u4e86 - \u5357\u65b9\u65e5\u62a5", false, "\u5e02\u573a\u5f00\u95e8\u4e86\uff01",
         "<meta property=og:site_name content='\u5357\u65b9\u65e5\u62a5'>"},
        {"\u0647\u0644 \u064a\u0641\u062a\u062d \u0627\u0644\u0633\u0648\u0642\u061f - \u0635\u062d\u064a\u0641\u0629",
         false, "\u0647\u0644 \u064a\u0641\u062a\u062d \u0627\u0644\u0633\u0648\u0642\u061f",
         "<meta property=og:site_name content='\u0635\u062d\u064a\u0641\u0629'>"},
        {"\u5e02\u5834\u306f\u958b\u3044\u3066\u3044\u307e\u3059\u304b\uff1f\uff5c\u5357\u65e5\u5831", false,
         "\u5e02\u5834\u306f\u958b\u3044\u3066\u3044\u307e\u3059\u304b\uff1f",
         "<meta property=og:site_name content='\u5357\u65e5\u5831'>"},
        {"\u5e02\u573a\u5f00\u95e8\u4e86\uff01_\u5357\u65b9\u65e5\u62a5", false, "\u5e02\u573a\u5f00\u95e8\u4e86\uff01",
         "<meta property=og:site_name content='\u5357\u65b9\u65e5\u62a5'>"},
        {"\u3010\u5357\u65e5\u5831\u3011\u6751\u306e\u671d\u5e02\u304c\u59cb\u307e\u308a\u307e\u3057\u305f", false,
         "\u6751\u306e\u671d\u5e02\u304c\u59cb\u307e\u308a\u307e\u3057\u305f",
         "<meta property=og:site_name content='\u5357\u65e5\u5831'>"},
        // A name in another spelling: folded in full, so that "ß" is "SS", and a host whose hyphens are spaces.
        {heading + " | GIESSENER ALLGEMEINE",
         false,
         {},
         "<meta property=og:site_name content='Gie\u00dfener Allgemeine'>"},
        {heading + " | GIESSENER ALLGEMEINE", false, {}, "<p>", "https://www.giessener-allgemeine.de/markt"},
        {heading + " | Harbour Times", false, {}, "<p>", "https://www.harbour-times.example/markt"},
        {heading + " | HarbourTimes", false, {}, "<p>", "https://www.harbour-times.example/markt"},
        {heading + " | Harbour Tides", true, {}, "<p>", "https://www.harbour-times.example/markt"},
        // A title with words of its own, the heading as a part of a longer phrase, a name the page never gives.
        {"El mercado", true},
        {heading + ": qu\u00e9 comprar", true},
        {heading + " - cerrado hoy", true},
        {heading + " y la plaza", true},
        {"Noticias | " + heading + " de la sierra y de la costa", true},
        {"Diario del Sur y de la Sierra Alta | " + heading, true},
        {heading + " | Diario del Norte", true},
        {heading + " | Diario del Sur", true, {}, "<meta name=description content='Diario del Sur'>"},
    };
    const std::string paragraph = "The ferry has crossed the bay every half hour since the old pier was rebuilt.";
    for (const auto& each : cases) {
        SCOPED_TRACE(each.title);
        const auto& html = each.pageHeading.empty() ? heading : each.pageHeading;
        const auto& site = each.site.empty() ? everything : each.site;
        const auto page =
            extract("<title>" + each.title + "</title>" + site + "<h1>" + html + "</h1><p>" + paragraph + "</p>",
                    URL(each.address));
        const auto& text = page.value().readerText;
        const auto& shown = page.value().headings.at(0);
        EXPECT_EQ(text.starts_with("\n\n" + shown), !each.isKept);
        if (!each.isKept)
            EXPECT_EQ(text.find(shown), text.rfind(shown));
    }
    // A short heading that the title ends with, such as a section's, does not take the title away.
    EXPECT_THAT(extract("<title>Markets fall again | News</title><nav><a href=/news>News</a></nav><h2>News</h2><p>" +
                        paragraph + "</p>")
                    .value()
                    .readerText,
                testing::StartsWith("Markets fall again | News\n\n"));
}

TEST_F(PageExtractor, JoinsInlineTextAsThePageShowsIt) {
    const auto paragraph = [](const std::string& html) {
        return extract("<p>" + html + " and the rest of a sentence that is long enough.</p>").value().paragraphs.at(0);
    };
    EXPECT_THAT(paragraph("The <a href=/f>island ferry</a>, which"), testing::StartsWith("The island ferry, which"));
    EXPECT_THAT(paragraph("H<sub>2</sub>O and CO<sub>2</sub>"), testing::StartsWith("H2O and CO2"));
    EXPECT_THAT(paragraph("<em>Pier</em>s and <b>B</b>oats"), testing::StartsWith("Piers and Boats"));
    EXPECT_THAT(paragraph("<span>Left</span><br>Right"), testing::StartsWith("Left Right"));
    EXPECT_THAT(paragraph("<span style='display:block'>Block</span>After"), testing::StartsWith("Block After"));
    const auto table = extract("<table><tr><td>One<td>Two</tr></table>").value().tables;
    EXPECT_THAT(table, ElementsAre("One | Two"));
    const auto list = extract("<main><ul><li><div>First</div><div>Second</div></li></ul></main>").value().lists;
    EXPECT_THAT(list, ElementsAre("First Second"));
}

TEST_F(PageExtractor, KeepsTheWholeTextWhileItsListsKeepTheirFirstElements) {
    const auto numbered = [](int number) {
        return fmt::format("Paragraph {} of the article goes on for long enough to count as one.", number);
    };
    std::string article;
    for (int number = 1; number <= 183; ++number)
        article += "<p>" + numbered(number) + "</p>";
    const auto page = extract("<title>Long</title>" + article).value();
    EXPECT_EQ(page.paragraphs.size(), 80U);
    EXPECT_EQ(page.paragraphs.back(), numbered(80));
    EXPECT_TRUE(page.readerText.ends_with(numbered(183)));

    // Past its end the text is cut, while the heading lists still take their share.
    std::string huge;
    for (int number = 1; number <= 1'600; ++number)
        huge += "<p>" + numbered(number) + "</p>";
    const auto cut = extract(huge + "<h2>Last heading</h2>").value();
    EXPECT_EQ(cut.readerText.size(), 100'000U);
    EXPECT_EQ(cut.readerText.find("Last heading"), std::string::npos);
    EXPECT_THAT(cut.headings, ElementsAre("Last heading"));
}

TEST_F(PageExtractor, LeavesOutFootnoteMarksAndSectionEditLinks) {
    const auto page =
        extract("<title>Lighthouses</title><main><h2>Keepers<span class=editsection><span>[</span>"
                "<a href='?action=edit&amp;section=1'>edit</a><span>]</span></span></h2>"
                "<p>The last keeper left the rock in 1998.<sup><a href='#note-46'>[46]</a></sup><sup>[a]</sup> "
                "One day later the lamp ran by itself.<sup class=reference>[note 3]</sup></p>"
                "<ul><li>Trimming the wick<sup>[12]</sup></li></ul>"
                "<p>The lamp of the 19<sup>th</sup> century is kept as <code>lamp[3]</code> in the museum.</p></main>"
                "<table><tr><td>Height<sup>[7]</sup></td><td>41 m</td></tr></table>")
            .value();
    EXPECT_THAT(page.headings, ElementsAre("Keepers"));
    EXPECT_THAT(page.paragraphs,
                ElementsAre("The last keeper left the rock in 1998. One day later the lamp ran by itself.",
                            "The lamp of the 19th century is kept as lamp[3] in the museum."));
    EXPECT_THAT(page.lists, ElementsAre("Trimming the wick"));
    EXPECT_THAT(page.tables, ElementsAre("Height | 41 m"));
    EXPECT_THAT(page.readerText, AllOf(HasSubstr("Keepers\n\nThe last keeper"), Not(HasSubstr("edit"))));
}

TEST_F(PageExtractor, ReadsRealPages) {
    const auto folder = testData("pages");
    if (!folder)
        GTEST_SKIP() << "The saved pages are not there.";
    struct Expected {
        const char* file;
        const char* title;
        /// Empty for a page that has none.
        const char* heading;
        const char* words;
    };
    const Expected pages[] = {
        {"bbc.html", "Obama admits US gun laws", "Obama admits US gun laws are his 'biggest frustration'",
         "wins\" on healthcare, Cuba and Iran"},
        {"ietf.html", "draft-dejong-remotestorage-04", "", "non-breaking extensions"},
        {"lemonde.html", "Le projet de loi sur le renseignement",
         "Le projet de loi sur le renseignement massivement approuvé à l'Assemblée", "il peut être levé"},
        {"lwn.html", "LWN.net Weekly Edition", "A trademark battle in the Arduino community", "map composer"},
        {"qq.html", "DeepMind新电脑已可利用记忆自学", "DeepMind新电脑已可利用记忆自学 人工智能迈上新台阶",
         "你会到达哪个站"},
        {"tables.html", "Friday Facts #282", "The release plan (kovarex)", "biters are found only at high elevations"},
        {"v8-blog.html", "standalone WebAssembly binaries", "Write your own JavaScript loader #",
         "without compromising Web performance"},
        {"wikipedia.html", "Mozilla - Wikipedia", "Eich CEO promotion controversy", "will also be free. One day later"},
    };
    for (const auto& expected : pages) {
        SCOPED_TRACE(expected.file);
        std::ifstream file(*folder / expected.file);
        ASSERT_TRUE(file) << "missing";
        const auto page = extract({std::istreambuf_iterator<char>(file), {}}).value();
        EXPECT_THAT(page.title, HasSubstr(expected.title));
        if (*expected.heading)
            EXPECT_THAT(page.headings, Contains(expected.heading));
        EXPECT_THAT(page.readerText, HasSubstr(expected.words));
        EXPECT_THAT(page.readerText, Not(HasSubstr("<script")));
        EXPECT_THAT(page.readerText, Not(HasSubstr("[ edit ]")));
        EXPECT_GT(page.readerText.size(), 1000U);
    }
}

} // namespace
} // namespace Harnwick
