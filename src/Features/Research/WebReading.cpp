#include "Features/Research/WebReading.h"

#include "Features/Privacy/HTMLContentFetcher.h"
#include "Features/Retrieval/OriginalPagePolicy.h"

namespace Harnwick {

WebReading WebReading::standard() {
    return {.fetchResults = [](URL url) { return HTMLContentFetcher::fetchHTML(std::move(url)); },
            .isReadable = OriginalPagePolicy::resolvesPubliclyOverHTTP,
            .fetchPage =
                [](URL url) {
                    return HTMLContentFetcher::fetchPage(std::move(url), OriginalPagePolicy::resolvesPubliclyOverHTTP);
                }};
}

} // namespace Harnwick
