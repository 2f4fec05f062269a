#pragma once

#include "Platform/URL/URL.h"

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Harnwick {

struct PageLink {
    std::string title;
    URL url;

    bool operator==(const PageLink&) const = default;
};

struct PageImageMeta {
    std::string alt;
    std::string src;

    bool operator==(const PageImageMeta&) const = default;
};

/// A form control, described without its value.
struct PageFormField {
    std::string name;
    std::string type;
    std::string label;
    bool isSensitive = false;

    bool operator==(const PageFormField&) const = default;
};

/// One row of a search engine's result page.
struct PageSearchResult {
    std::string title;
    URL url;
    std::string snippet;
    /// The site's display name or host.
    std::string source;

    /// The row as a block of text for a model.
    std::string context() const;

    bool operator==(const PageSearchResult&) const = default;
};

/// A snapshot of a web page, as the rest of the browser reads it. Everything in it was written by the page.
struct PageContent {
    static constexpr auto kindKey = "hwkx.pageKind";
    static constexpr auto searchResultsKind = "searchResults";
    /// On a result page: "results", "empty" or "blocked".
    static constexpr auto searchStatusKey = "hwkx.searchStatus";

    std::string title;
    URL url;
    std::optional<std::string> author{};
    /// As the page states it.
    std::optional<std::string> publishedAt{};
    std::vector<std::string> headings{};
    std::vector<std::string> paragraphs{};
    std::vector<std::string> lists{};
    /// One text a table: rows on lines, cells divided by " | ".
    std::vector<std::string> tables{};
    std::vector<PageLink> links{};
    std::vector<PageImageMeta> images{};
    std::map<std::string, std::string> metadata{};
    std::optional<std::string> schemaJSON{};
    /// The plain text that the reader shows and that models read.
    std::string readerText{};
    std::optional<std::string> selectedText{};
    std::vector<PageFormField> forms{};
    std::optional<std::vector<PageSearchResult>> searchResults{};

    static PageContent empty(URL url, std::string title);

    /// As JSON, with the field names as keys.
    std::string encoded() const;
    static std::optional<PageContent> decode(std::string_view json);

    /// Makes `results` the page's headings, paragraphs, links and text. The producer marks the page's kind itself.
    void setSearchContext(std::vector<PageSearchResult> results);

    bool isSearchResults() const;
    /// `searchResults`, or no rows.
    std::span<const PageSearchResult> resultRows() const;
    /// The metadata entry, or the empty text.
    std::string_view mark(const std::string& key) const;
    /// The reader text, with a marker at its end if it had to be cut.
    std::string truncatedReader(std::size_t maxCharacters = 12'000) const;
    int tokenEstimate() const;
    /// The host, or the title of a page that has none.
    std::string domain() const;

    bool operator==(const PageContent&) const = default;
};

} // namespace Harnwick
