#pragma once

#include "Features/Organisation/TabGroupSuggestion.h"
#include "Features/Tabs/TabManager.h"

namespace Harnwick {

/// Proposes groups of tabs on one site, and writes or clears the group names of tabs. It keeps nothing and saves
/// nothing: whoever changes names saves the session afterwards.
class TabGroupService {
public:
    using Tabs = std::vector<TabManager::Tab>;

    /// The last two labels of the host, so docs.lumen.example and lumen.example share "lumen.example"; "other"
    /// without a host.
    static std::string siteKey(const BrowserTab&);

    /// One suggestion for each site that two or more of the tabs share, the largest first. Tabs without a host
    /// are left out; which tabs to offer is the caller's choice.
    std::vector<TabGroupSuggestion> suggest(const Tabs& tabs) const;
    /// Names the listed tabs after the suggestion, when allowed. Ids of no given tab are passed over.
    void apply(const TabGroupSuggestion&, const Tabs& tabs, bool allowed) const;
    /// In order, so that a tab listed twice ends with the later name.
    void apply(const std::vector<TabGroupSuggestion>& all, const Tabs& tabs) const;
    /// The tabs of that group, compared exactly, or without a name every tab, lose their group.
    void clear(const std::optional<std::string>& group, const Tabs& tabs) const;
};

} // namespace Harnwick
