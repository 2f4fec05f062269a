#pragma once

#include "Features/Tabs/TabManager.h"

namespace Harnwick {

/// The tabs of one group, or of none, as a tab list shows them.
struct TabSection {
    /// None for the tabs without a group.
    std::optional<std::string> name;
    std::vector<TabManager::Tab> tabs;

    std::string id() const { return name ? "group:" + *name : "ungrouped"; }

    /// One section a group name, in the order the names first occur, then the tabs of none; an empty name is
    /// none. The last section is left out when every tab has a group.
    static std::vector<TabSection> sections(const std::vector<TabManager::Tab>& tabs) {
        std::vector<TabSection> sections;
        TabSection ungrouped;
        for (const auto& tab : tabs) {
            const auto& group = tab->groupName.get();
            if (!group || group->empty()) {
                ungrouped.tabs.push_back(tab);
                continue;
            }
            auto section = std::ranges::find(sections, group, &TabSection::name);
            if (section == sections.end())
                section = sections.insert(sections.end(), TabSection{group, {}});
            section->tabs.push_back(tab);
        }
        if (!ungrouped.tabs.empty() || sections.empty())
            sections.push_back(std::move(ungrouped));
        return sections;
    }

    bool operator==(const TabSection&) const = default;
};

} // namespace Harnwick
