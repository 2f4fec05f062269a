#pragma once

#include "Platform/URL/URL.h"

#include <vector>

namespace Harnwick {

struct DuckDuckGoHit {
    std::string title;
    URL url;

    bool operator==(const DuckDuckGoHit&) const = default;
};

/// DuckDuckGo's addresses, and the links on its HTML-only results page. Nothing here touches the network.
namespace DuckDuckGoClient {

inline constexpr std::string_view htmlHost = "html.duckduckgo.com";

URL htmlSearchURL(std::string_view query);
URL webSearchURL(std::string_view query);

/// The few bangs that win over the catalog. `trigger` is in lower case and without its "!".
std::optional<URL> builtInBangURL(std::string_view trigger, std::string_view terms);
/// For text that begins with a bang. One that is not built in is left to DuckDuckGo, which knows many more.
std::optional<URL> bangURL(std::string_view text);
URL resolve(std::string_view query, bool htmlLite);

/// The first eight distinct results.
std::vector<DuckDuckGoHit> parseResultLinks(std::string_view html);

} // namespace DuckDuckGoClient

} // namespace Harnwick
