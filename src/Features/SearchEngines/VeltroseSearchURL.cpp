#include "Features/SearchEngines/VeltroseSearchURL.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::VeltroseSearchURL {

std::optional<URL> make(std::string_view query) {
    if (AddressBarIntentClassifier::unsafeForSearch(query))
        return std::nullopt;
    const URL page(fmt::format("{}://{}", scheme, host));
    const auto trimmed = Text::trim(query);
    return trimmed.empty() ? page : page.withQuery("q=" + Percent::encode(trimmed));
}

bool isSearch(const URL& url) {
    return url.scheme() == scheme && Text::equalsIgnoringASCIICase(url.rawHost(), host);
}

std::optional<std::string> query(const URL& url) {
    if (!isSearch(url))
        return std::nullopt;
    return std::string(Text::trim(url.queryValue("q").value_or("")));
}

} // namespace Harnwick::VeltroseSearchURL
