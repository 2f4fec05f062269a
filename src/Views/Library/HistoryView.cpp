#include "Platform/Async/MainLoop.h"
#include "Platform/UI/UI.h"
#include "Views/Import/BrowserImportView.h"
#include "Views/Library/LibraryPaging.h"
#include "Views/Library/LibraryViews.h"
#include "Views/Library/SearchPreparation.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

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
    const auto importShown = makeState(false);
    const LibraryPaging paging(query);
    const auto reload = [revision] { revision.set(revision() + 1); };
    const auto entries = makeState<std::vector<HistoryEntry>>();
    const auto load = [&env, entries, paging](const std::tuple<std::string, int, std::size_t>& request) {
        std::vector<HistoryItem> items;
        try {
            items = env.history.items(std::get<0>(request), std::get<2>(request));
        } catch (const std::exception&) {
            // Shown as no history.
        }
        paging.fetched(items.size(), std::get<2>(request));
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
    const auto more = paging.moreButton();
    const auto clear = Button("Clear", [&env, reload] {
                           try {
                               env.history.clearAll();
                           } catch (const std::exception&) {
                               // The list shows what the store holds.
                           }
                           reload();
                       }).style("destructive-action");
    const auto import = Button("Import…", [&env, importShown] { showBrowserImport(env, importShown); });
    const auto screen =
        VStack(6, {SearchField("Search history", query).margin({6, 12, 0, 12}),
                   Overlay(list.expand(), {VStack(0, {empty}).visible(isEmpty).centered()}).expand(), more})
            .title("History")
            .toolbar({DoneButton()}, {clear, import});
    // The list is read again when the import screen is left.
    const auto request = [query, revision, paging, importShown] {
        return std::tuple(query(), revision() + (importShown() ? 1 : 0), paging.limit());
    };
    return screen.keep(observe(request, load))
        .keep(preparingSearch([&env](std::size_t count) { return env.history.prepareSearch(count); },
                              [&env] { return env.history.searchRevision(); }));
}

} // namespace Harnwick
