#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

/// A period's heading, or a visit.
struct HistoryRow {
    std::string heading;
    std::optional<HistoryItem> item;

    bool operator==(const HistoryRow&) const = default;
};

std::vector<HistoryRow> rowsOf(const HistoryStore& history, const std::string& query) {
    std::vector<HistoryRow> rows;
    try {
        for (auto& section : history.grouped(query)) {
            rows.push_back({.heading = std::string(titleOf(section.period))});
            for (auto& item : section.items)
                rows.push_back({.item = std::move(item)});
        }
    } catch (const std::exception&) {
        rows.clear();
    }
    return rows;
}

} // namespace

View HistorySettingsView(AppEnvironment& env) {
    const auto query = makeState<std::string>();
    const auto open = [&env](const HistoryRow& row) {
        if (!row.item)
            return;
        if (const auto url = URL::parse(row.item->urlString)) {
            env.tabs.load(*url);
            if (*env.showSettings)
                env.showSettings.set(false);
        }
    };
    const auto row = [](const HistoryRow& row) {
        if (!row.item)
            return Row(row.heading).style("list-heading");
        return Row(row.item->title, {.subtitle = row.item->urlString, .lines = 1});
    };
    const auto list = List("History", [&env, query] { return rowsOf(env.history, query.get()); }, row, open);
    return VStack(0, {Section("", {Toggle("Save history", env.settings.saveHistory,
                                          "History keeps website addresses only. Paths, searches and page titles "
                                          "are omitted."),
                                   ButtonRow(
                                       "Clear History", [&env] { env.history.clearAll(); }, Symbol("trash"))
                                       .style("destructive")})
                          .margin(24, 12),
                      SearchField("Search history", query, {.name = "Search history"}).margin({0, 12, 12, 12}),
                      list.expand()})
        .maximumWidth(620)
        .title("History");
}

} // namespace Harnwick
