#include "Core/Page/PageContent.h"

#include "Core/Page/TokenEstimate.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

std::string PageSearchResult::context() const {
    return fmt::format("Title: {}\nSource: {}\nSearch snippet: {}", title, source, snippet);
}

PageContent PageContent::empty(URL url, std::string title) {
    return {.title = std::move(title), .url = std::move(url)};
}

void PageContent::setSearchContext(std::vector<PageSearchResult> results) {
    headings = mapped(results, &PageSearchResult::title);
    paragraphs = mapped(results, &PageSearchResult::snippet);
    links = mapped(results, [](const auto& result) { return PageLink{result.title, result.url}; });

    std::vector<std::string> blocks;
    for (const auto& result : results)
        blocks.push_back(fmt::format("Result {}\n{}", blocks.size() + 1, result.context()));
    readerText = "Search-result snippets, not full articles. Cite the named sources. "
                 "Missing details have not been verified.\n\n" +
                 Text::join(blocks, "\n\n");
    searchResults = std::move(results);
}

std::span<const PageSearchResult> PageContent::resultRows() const {
    return searchResults ? *searchResults : std::span<const PageSearchResult>();
}

bool PageContent::isSearchResults() const {
    return mark(kindKey) == searchResultsKind;
}

std::string_view PageContent::mark(const std::string& key) const {
    const auto entry = metadata.find(key);
    return entry == metadata.end() ? std::string_view() : entry->second;
}

std::string PageContent::truncatedReader(std::size_t maxCharacters) const {
    const auto kept = Text::prefix(readerText, maxCharacters);
    return kept.size() == readerText.size() ? readerText : std::string(kept) + "\n\n[truncated]";
}

int PageContent::tokenEstimate() const {
    return TokenEstimate::of(readerText);
}

std::string PageContent::domain() const {
    return url.host().empty() ? title : url.host();
}

constexpr auto jsonFields(const PageLink*) {
    return std::tuple(JSONField("title", &PageLink::title), JSONField("url", &PageLink::url));
}

constexpr auto jsonFields(const PageImageMeta*) {
    return std::tuple(JSONField("alt", &PageImageMeta::alt), JSONField("src", &PageImageMeta::src));
}

constexpr auto jsonFields(const PageFormField*) {
    return std::tuple(JSONField("name", &PageFormField::name), JSONField("type", &PageFormField::type),
                      JSONField("label", &PageFormField::label), JSONField("isSensitive", &PageFormField::isSensitive));
}

constexpr auto jsonFields(const PageSearchResult*) {
    return std::tuple(JSONField("title", &PageSearchResult::title), JSONField("url", &PageSearchResult::url),
                      JSONField("snippet", &PageSearchResult::snippet), JSONField("source", &PageSearchResult::source));
}

constexpr auto jsonFields(const PageContent*) {
    using Page = PageContent;
    return std::tuple(JSONField("title", &Page::title), JSONField("url", &Page::url),
                      JSONField("author", &Page::author), JSONField("publishedAt", &Page::publishedAt),
                      JSONField("headings", &Page::headings), JSONField("paragraphs", &Page::paragraphs),
                      JSONField("lists", &Page::lists), JSONField("tables", &Page::tables),
                      JSONField("links", &Page::links), JSONField("images", &Page::images),
                      JSONField("metadata", &Page::metadata), JSONField("schemaJSON", &Page::schemaJSON),
                      JSONField("readerText", &Page::readerText), JSONField("selectedText", &Page::selectedText),
                      JSONField("forms", &Page::forms), JSONField("searchResults", &Page::searchResults));
}

std::string PageContent::encoded() const {
    return jsonText(*this);
}

std::optional<PageContent> PageContent::decode(std::string_view json) {
    return decodeJSON<PageContent>(json);
}

} // namespace Harnwick
