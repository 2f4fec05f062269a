#include "Features/Navigation/QueryFilter.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

URL withoutQueryItems(const URL& url, const std::function<bool(std::string_view name)>& isUnwanted) {
    if (!url.query())
        return url;

    auto items = Text::split(*url.query(), "&");
    const auto removed = std::erase_if(
        items, [&](std::string_view item) { return isUnwanted(Percent::decodeBytes(item.substr(0, item.find('=')))); });
    if (removed == 0)
        return url;

    const std::string query = Text::join(items, "&");
    return query.empty() ? url.withQuery(std::nullopt) : url.withQuery(query);
}

} // namespace Harnwick
