#include "Core/Page/PageContentExtractor.h"
#include "Core/Page/PageExtractorJavaScript.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Web/OfflineWebView.h"
#include "support/TestPage.h"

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
        {"wikipedia.html", "Mozilla - Wikipedia", "Eich CEO promotion controversy [ edit ]",
         "innovation in Thunderbird"},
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
        EXPECT_GT(page.readerText.size(), 1000U);
    }
}

} // namespace
} // namespace Harnwick
