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
    for (const auto& entry : std::filesystem::recursive_directory_iterator(*folder)) {
        if (entry.path().extension() != ".html")
            continue;
        SCOPED_TRACE(entry.path());
        std::ifstream file(entry.path());
        const auto page = extract({std::istreambuf_iterator<char>(file), {}}).value();
        EXPECT_THAT(page.title, Not(IsEmpty()));
        EXPECT_GT(page.readerText.size(), 500U);
    }
}

} // namespace
} // namespace Harnwick
