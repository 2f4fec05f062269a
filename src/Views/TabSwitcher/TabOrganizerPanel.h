#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/Menu.h"

namespace Harnwick {

/// The tab switcher's state of organising, for one presentation of the switcher.
class TabOrganizerPanel : public std::enable_shared_from_this<TabOrganizerPanel>, Pinned {
public:
    explicit TabOrganizerPanel(AppEnvironment& env) : env_(env) {}

    /// Suggested groups, a message, or the busy state; nothing while idle.
    UI::View body();
    /// "Organize with Local AI", and "Clear Groups" while a visible tab has a group.
    UI::Menu menu();
    /// One run, which ends with the caller's task. A later run supersedes it.
    Task<> organize();

private:
    /// Once the button that asks has gone with its row.
    void applyLater(std::vector<TabGroupSuggestion> suggestions);
    bool canOrganize() const;
    void apply(const std::vector<TabGroupSuggestion>& suggestions);
    std::string titles(const TabGroupSuggestion&) const;
    UI::View row(const TabGroupSuggestion&);

    AppEnvironment& env_;
    Observable<std::optional<TabOrganization>> organization_;
    Observable<bool> organizing_;
    Observable<std::optional<std::string>> message_;
    /// Grows with each run, so that only the latest one writes its outcome.
    std::uint64_t run_ = 0;
};

} // namespace Harnwick
