#include "Views/TabSwitcher/TabOrganizerPanel.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

bool TabOrganizerPanel::canOrganize() const {
    return !*env_.tabs.isPrivateWindow && TabOrganizer::candidates(env_.tabs.visibleTabs()).size() > 1;
}

Task<> TabOrganizerPanel::organize() {
    if (!canOrganize()) {
        message_.set(*env_.tabs.isPrivateWindow ? "Private tabs are never sent to the model."
                                                : "Open at least two pages first.");
        co_return;
    }
    const auto run = ++run_;
    organizing_.set(true);
    message_.set(std::nullopt);
    organization_.set(std::nullopt);
    std::optional<TabOrganization> result;
    std::optional<std::string> failure;
    try {
        result = co_await env_.organisation.tabOrganizer.organize(env_.tabs.visibleTabs(), env_.ai.llm,
                                                                  env_.organisation.tabGroups);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (run != run_)
        co_return;
    if (result) {
        const bool isEmpty = result->groups.empty();
        message_.set(isEmpty ? std::optional(result->summary()) : std::nullopt);
        organization_.set(std::move(result));
    } else {
        message_.set(std::move(failure));
    }
    organizing_.set(false);
}

std::string TabOrganizerPanel::titles(const TabGroupSuggestion& suggestion) const {
    std::vector<std::string> titles;
    for (const auto& tab : env_.tabs.tabs())
        if (std::ranges::find(suggestion.tabIDs, tab->id) != suggestion.tabIDs.end())
            titles.push_back(*tab->title);
    return Text::join(titles, " · ");
}

void TabOrganizerPanel::apply(const std::vector<TabGroupSuggestion>& suggestions) {
    env_.organisation.tabGroups.apply(suggestions, env_.tabs.tabs());
    env_.tabs.persist();
    std::vector<TabGroupSuggestion> remaining;
    if (const auto& shown = *organization_)
        for (const auto& group : shown->groups)
            if (std::ranges::find(suggestions, group.id, &TabGroupSuggestion::id) == suggestions.end())
                remaining.push_back(group);
    if (!remaining.empty()) {
        auto shortened = **organization_;
        shortened.groups = std::move(remaining);
        organization_.set(std::move(shortened));
        return;
    }
    organization_.set(std::nullopt);
    message_.set(suggestions.size() == 1
                     ? fmt::format("Grouped as {}.", suggestions.front().name)
                     : fmt::format("Applied {}.", Text::counted(suggestions.size(), "group", "groups")));
}

void TabOrganizerPanel::applyLater(std::vector<TabGroupSuggestion> suggestions) {
    MainLoop::post([weak = weak_from_this(), suggestions = std::move(suggestions)] {
        if (const auto self = weak.lock())
            self->apply(suggestions);
    });
}

View TabOrganizerPanel::row(const TabGroupSuggestion& suggestion) {
    const auto lines = VStack(
        2, {Label(suggestion.name, {.lines = 1}).style("organizer-title"), Footnote(suggestion.reason, {.lines = 1}),
            Label([this, suggestion] { return titles(suggestion); }, {.lines = 2}).style("caption dim-label")});
    return HStack(12, {lines.expandWidth(), Button("Apply", [this, suggestion] { applyLater({suggestion}); })
                                                .style("flat")
                                                .spokenAs("Apply " + suggestion.name)
                                                .align(Align::end, Align::start)});
}

View TabOrganizerPanel::body() {
    const auto header = HStack(
        8, {Icon(Symbol("sparkles")),
            Label([this] { return *organizing_ ? "Organizing tabs…" : "Suggested groups"; }).style("organizer-title"),
            Spacer(), Spinner().visible([this] { return *organizing_; }),
            Button("Dismiss",
                   [this] {
                       organization_.set(std::nullopt);
                       message_.set(std::nullopt);
                   })
                .style("flat caption")
                .visible([this] { return !*organizing_; })});
    const auto suggestions = Dynamic([this] {
        std::vector<View> views;
        const auto& shown = *organization_;
        if (!shown)
            return views;
        views.push_back(Footnote(shown->summary()));
        // Above the groups, so that however many there are it is in sight.
        if (shown->groups.size() >= 2)
            views.push_back(Button("Apply all", [this] { applyLater(organization_->value().groups); })
                                .style("suggested-action")
                                .identifier("tabs.organize.applyAll")
                                .align(Align::start));
        for (const auto& group : shown->groups)
            views.push_back(row(group));
        views.push_back(Footnote("Only tab titles and sites were shared with the model; private tabs were left out. "
                                 "Nothing moves until you apply."));
        return views;
    });
    return VStack(10, {header, VStack(10, {suggestions}).visible([this] { return organization_->has_value(); }),
                       Label([this] { return message_->value_or(""); }).style("caption").visible([this] {
                           return message_->has_value();
                       })})
        .style("organizer-panel")
        .identifier("tabs.organize.panel")
        .spokenAs("Tab organisation")
        .visible([this] { return *organizing_ || organization_->has_value() || message_->has_value(); });
}

Menu TabOrganizerPanel::menu() {
    Menu items{{.title = "Organize with Local AI",
                // The run outlives the switcher, and holds the panel until it ends.
                .action =
                    [this] {
                        env_.organisation.tasks.spawn(
                            [self = shared_from_this()]() -> Task<> { co_await self->organize(); });
                    },
                .isEnabled = canOrganize() && !*organizing_}};
    const auto visible = env_.tabs.visibleTabs();
    if (std::ranges::any_of(visible, [](const auto& tab) { return tab->groupName->has_value(); }))
        items.push_back({.title = "Clear Groups", .action = [this] {
                             env_.organisation.tabGroups.clear(std::nullopt, env_.tabs.tabs());
                             env_.tabs.persist();
                         }});
    return items;
}

} // namespace Harnwick
