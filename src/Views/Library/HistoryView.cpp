#include "Platform/Async/MainLoop.h"
#include "Platform/UI/UI.h"
#include "Views/Library/LibraryViews.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

/// The most rows that one keystroke fetches. With more, the list says so and the user narrows the search.
constexpr std::size_t rowLimit = 1000;

struct HistoryEntry {
    std::optional<HistoryPeriod> heading;
    std::optional<HistoryItem> item;

    bool operator==(const HistoryEntry&) const = default;
};

std::vector<HistoryEntry> entriesOf(std::vector<HistoryItem> items) {
    std::vector<HistoryEntry> entries;
    const HistoryPeriods periods;
    std::optional<HistoryPeriod> current;
    // Newest first, so each period's rows follow one another.
    for (auto& item : items) {
        const auto period = periods.containing(item.visitedAt);
        if (period != current)
            entries.push_back({.heading = current = period});
        entries.push_back({.item = std::move(item)});
    }
    return entries;
}

} // namespace

View HistoryView(AppEnvironment& env) {
    const auto query = makeState<std::string>();
    const auto revision = makeState<int>(0);
    const auto found = std::make_shared<std::size_t>(0);
    const auto reload = [revision] { revision.set(revision() + 1); };
    const auto entries = makeState<std::vector<HistoryEntry>>();
    const auto load = [&env, entries, found](const std::pair<std::string, int>& request) {
        std::vector<HistoryItem> items;
        try {
            items = env.history.items(request.first, rowLimit);
        } catch (const std::exception&) {
            // Shown as no history.
        }
        *found = items.size();
        entries.set(entriesOf(std::move(items)));
    };
    const auto remove = [&env, reload](const HistoryItem& item) {
        // The row goes with its button, which must not be destroyed while it acts.
        MainLoop::post([&env, reload, item] {
            try {
                env.history.remove(item);
            } catch (const std::exception&) {
                // The list shows what the store holds.
            }
            reload();
        });
    };
    const auto build = [remove](const HistoryEntry& entry) {
        if (entry.heading)
            return Heading(titleOf(*entry.heading)).style("list-heading");
        const auto item = *entry.item;
        return Row(item.title, {.subtitle = item.urlString,
                                .symbol = Symbol("clock"),
                                .trailing = {IconButton("Delete", Symbol("trash"), [remove, item] { remove(item); })
                                                 .style("flat")
                                                 .spokenAs("Delete " + item.title)},
                                .lines = 1})
            .contextMenu(
                [remove, item] { return Menu{{.title = "Delete", .action = [remove, item] { remove(item); }}}; });
    };
    const auto open = [&env](const HistoryEntry& entry) {
        if (!entry.item)
            return;
        if (const auto url = URL::parse(entry.item->urlString)) {
            env.tabs.load(*url);
            env.showHistory.set(false);
        }
    };
    const auto list = List("History", entries, build, open);
    const auto isEmpty = [entries] { return entries().empty(); };
    const auto empty = Switch([query] { return query().empty(); },
                              [query](bool noQuery) {
                                  if (noQuery)
                                      return EmptyState(Symbol("clock"), "No History",
                                                        "Pages you visit appear here when Save history is on.");
                                  return EmptyState(Symbol("magnifyingglass"), "No Results", [query] {
                                      return fmt::format("Nothing in history matches “{}”.", query());
                                  });
                              });
    const auto capped = Footnote(
        [entries, found] {
            entries();
            return *found >= rowLimit
                       ? fmt::format("The newest {} matches are listed. Type more to find others.", rowLimit)
                       : std::string();
        },
        {.isCentered = true});
    const auto clear = Button("Clear", [&env, reload] {
                           try {
                               env.history.clearAll();
                           } catch (const std::exception&) {
                               // The list shows what the store holds.
                           }
                           reload();
                       }).style("destructive-action");
    return VStack(6, {SearchField("Search history", query).margin({6, 12, 0, 12}),
                      Overlay(list.expand(), {VStack(0, {empty}).visible(isEmpty).centered()}).expand(), capped})
        .title("History")
        .toolbar({Button("Done", [] { dismiss(); })}, {clear})
        .keep(observe([query, revision] { return std::pair(query(), revision()); }, load));
}

} // namespace Harnwick
