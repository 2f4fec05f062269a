#pragma once

#include "Core/Page/PageContent.h"
#include "Features/LibraryIndex/SemanticHit.h"

namespace Harnwick {

/// A numbered source: "source-1" for a page, "chunk-1" for a passage of the library.
struct Citation {
    std::string id;
    std::string title;
    std::optional<URL> url;
    /// At most 240 characters of the cited text.
    std::string excerpt;

    bool operator==(const Citation&) const = default;
};

/// Numbers pages or passages found by meaning as citations, from 1 in the order given.
struct CitationService {
    static constexpr std::size_t excerptCharacters = 240;

    /// Each page under its host, or its title when the address has none.
    static std::vector<Citation> from(const std::vector<PageContent>& pages);
    /// Each passage under its page's title; without an address when the stored one is none.
    static std::vector<Citation> from(const std::vector<SemanticHit>& hits);
};

} // namespace Harnwick
