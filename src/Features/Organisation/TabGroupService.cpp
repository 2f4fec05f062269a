#include "Features/Organisation/TabGroupService.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

std::string TabGroupService::siteKey(const BrowserTab& tab) {
    const auto& url = tab.url.get();
    if (!url || url->host().empty())
        return "other";
    const auto labels = Text::words(url->host(), [](char32_t c) { return c == U'.'; });
    if (labels.size() < 2)
        return url->host();
    return fmt::format("{}.{}", labels[labels.size() - 2], labels.back());
}

std::vector<TabGroupSuggestion> TabGroupService::suggest(const Tabs& tabs) const {
    std::vector<std::pair<std::string, std::vector<UUID>>> buckets;
    for (const auto& tab : tabs) {
        if (!tab->url.get() || tab->url.get()->host().empty())
            continue;
        auto key = siteKey(*tab);
        auto bucket = std::ranges::find(buckets, key, &decltype(buckets)::value_type::first);
        if (bucket == buckets.end())
            bucket = buckets.insert(buckets.end(), {std::move(key), {}});
        bucket->second.push_back(tab->id);
    }
    std::vector<TabGroupSuggestion> suggestions;
    for (auto& [key, ids] : buckets) {
        if (ids.size() < 2)
            continue;
        auto reason = fmt::format("{} share {}", Text::counted(ids.size(), "tab", "tabs"), key);
        suggestions.push_back({.name = key, .tabIDs = std::move(ids), .reason = std::move(reason)});
    }
    std::ranges::stable_sort(suggestions, std::greater{}, [](const auto& each) { return each.tabIDs.size(); });
    return suggestions;
}

void TabGroupService::apply(const TabGroupSuggestion& suggestion, const Tabs& tabs, bool allowed) const {
    if (!allowed)
        return;
    for (const auto& tab : tabs)
        if (contains(suggestion.tabIDs, tab->id))
            tab->groupName.set(suggestion.name);
}

void TabGroupService::apply(const std::vector<TabGroupSuggestion>& all, const Tabs& tabs) const {
    for (const auto& suggestion : all)
        apply(suggestion, tabs, true);
}

void TabGroupService::clear(const std::optional<std::string>& group, const Tabs& tabs) const {
    for (const auto& tab : tabs)
        if (!group || tab->groupName.get() == group)
            tab->groupName.set(std::nullopt);
}

} // namespace Harnwick
