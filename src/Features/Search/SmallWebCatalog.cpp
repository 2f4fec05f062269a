#include "Features/Search/SmallWebCatalog.h"

#include "Features/Search/Resources.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

namespace Harnwick {

const SmallWebCatalog& SmallWebCatalog::shared() {
    static const SmallWebCatalog catalog(Resources::KagiSmallWeb_txt());
    return catalog;
}

bool SmallWebCatalog::contains(const URL& url) const {
    std::call_once(loaded_, [this] {
        for (const auto line : Text::words(text_, Text::isNewline)) {
            if (!line.starts_with('#'))
                entries_.insert(line);
        }
    });
    const std::string host(Host::withoutWWW(url.host()));
    if (host.empty())
        return false;
    const auto segments = Text::words(url.path(), [](char32_t character) { return character == '/'; });
    return entries_.contains(host) ||
           (!segments.empty() && entries_.contains(host + "/" + Text::lowercased(Percent::decodeBytes(segments[0]))));
}

} // namespace Harnwick
