#include "Features/Research/CitationService.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

std::vector<Citation> CitationService::from(const std::vector<PageContent>& pages) {
    std::vector<Citation> citations;
    for (const auto& page : pages) {
        citations.push_back({.id = "source-" + std::to_string(citations.size() + 1),
                             .title = page.url.host().empty() ? page.title : page.url.host(),
                             .url = page.url,
                             .excerpt = std::string(Text::prefix(page.readerText, excerptCharacters))});
    }
    return citations;
}

std::vector<Citation> CitationService::from(const std::vector<SemanticHit>& hits) {
    std::vector<Citation> citations;
    for (const auto& hit : hits) {
        citations.push_back({.id = "chunk-" + std::to_string(citations.size() + 1),
                             .title = hit.pageTitle,
                             .url = URL::parse(hit.sourceURLString),
                             .excerpt = std::string(Text::prefix(hit.text, excerptCharacters))});
    }
    return citations;
}

} // namespace Harnwick
