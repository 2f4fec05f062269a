#include "Environment/OrganisationServices.h"

namespace Harnwick {

Task<std::optional<SavedPage>> OrganisationServices::saveSelectedPage(TabManager& tabs) {
    auto& store = savedPages;
    const auto tab = tabs.selectedTab();
    if (!tab)
        co_return std::nullopt;
    auto content = co_await tabs.extractContent(tab);
    if (!content)
        content = *tab->extractedContent;
    if (!content)
        co_return std::nullopt;
    co_return store.save(*content);
}

} // namespace Harnwick
