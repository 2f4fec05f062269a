#include "Features/Retrieval/OriginalHTMLReader.h"

#include "Core/Page/PageContentExtractor.h"
#include "Core/Page/PageExtractorJavaScript.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Grounding/Wording.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"
#include "Platform/Web/OfflineWebView.h"

namespace Harnwick::OriginalHTMLReader {

namespace {

/// Most of a load is the start of a page process, which a busy computer can hold up for seconds.
constexpr Duration loadLimit = 20s;
constexpr Duration timeLimit = 5s;
constexpr std::size_t shortestArticle = 120;

Task<JSON> extract(std::string html, URL url) {
    OfflineWebView offline;
    const auto script = PageExtractorJavaScript::source() + std::string(PageExtractorJavaScript::invocation);
    try {
        co_await withTimeout(loadLimit, offline.load(std::move(html), std::move(url)));
        co_return co_await withTimeout(timeLimit, offline.view().evaluate(script));
    } catch (const TimedOut&) {
        throw HarnwickError::extractionFailed();
    }
}

bool isArticle(const PageContent& page) {
    return Text::count(page.readerText) >= shortestArticle &&
           !Wording::containsAny(
               Text::lowercased(page.title),
               {"access denied", "just a moment", "verify you are human", "sign in", "attention required"});
}

} // namespace

Task<PageContent> read(std::string html, URL url) {
    auto object = co_await extract(std::move(html), url);
    auto page = PageContentExtractor::parse(std::move(object), url, url.host().empty() ? "Source" : url.host());
    // A result page may well be short, and its title repeats whatever was searched for.
    if (!page || !(page->isSearchResults() || isArticle(*page)))
        throw HarnwickError::extractionFailed();
    page->url = std::move(url);
    co_return std::move(*page);
}

} // namespace Harnwick::OriginalHTMLReader
