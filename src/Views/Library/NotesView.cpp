#include "Platform/Async/MainLoop.h"
#include "Platform/UI/UI.h"
#include "Views/Library/LibraryViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/TabSwitcher/TabSwitcherView.h"

namespace Harnwick {

using namespace UI;

View NotesView(AppEnvironment& env) {
    const auto notes = makeState<std::vector<Note>>();
    const auto load = [&env, notes] {
        try {
            notes.set(env.notes.all());
        } catch (const std::exception&) {
            notes.set({});
        }
    };
    const auto build = [&env, load](const Note& note) {
        const auto remove = [&env, load, note] {
            // The row goes with its button.
            MainLoop::post([&env, load, note] {
                try {
                    env.notes.remove(note);
                } catch (const std::exception&) {
                    // The list shows what the store holds.
                }
                load();
            });
        };
        const auto lines =
            VStack(6, {Heading(note.title, {.lines = 1}), Label(note.markdown, {.lines = 4}).style("body"),
                       Footnote(note.sourceURLString.value_or(""), {.lines = 1})});
        return HStack(12, {lines.expandWidth(), IconButton("Delete", Symbol("trash"), remove)
                                                    .style("flat")
                                                    .spokenAs("Delete " + note.title)
                                                    .align(Align::end, Align::center)})
            .margin(8, 10)
            .contextMenu([remove] { return Menu{{.title = "Delete", .action = remove}}; });
    };
    const auto empty =
        EmptyState(Symbol("note.text"), "No Notes", "Notes you save from the assistant appear here.").visible([notes] {
            return notes().empty();
        });
    return Overlay(List("Notes", notes, build).visible([notes] { return !notes().empty(); }), {empty})
        .expand()
        .title("Notes")
        .toolbar({DoneButton()}, {})
        .onAppear(load);
}

View RecentlyClosedTabsView(AppEnvironment& env) {
    const auto items = makeState<std::vector<RecentlyClosedTab>>();
    const auto message = makeState<std::string>();
    const auto load = [&env, items] {
        try {
            items.set(env.closedTabs.all());
        } catch (const std::exception&) {
            items.set({});
        }
    };
    const auto restore = [&env, load, message](std::function<void()> act) {
        MainLoop::post([&env, load, message, act] {
            try {
                act();
            } catch (const std::exception& error) {
                message.set(error.what());
                return;
            }
            // A sheet closes; a screen of the settings window stays, and shows what is left.
            if (*env.showRecentlyClosed)
                env.showRecentlyClosed.set(false);
            else
                load();
        });
    };
    const auto rows = ForEach(items, [&env, restore](const RecentlyClosedTab& closed) {
        return Row(closed.title, {.subtitle = closed.urlString,
                                  .symbol = Symbol("arrow.uturn.backward"),
                                  .lines = 1,
                                  .action = [&env, restore, closed] {
                                      restore([&env, closed] { env.closedTabs.restore(closed, env.tabs); });
                                  }});
    });
    const auto isEmpty = [items] { return items().empty(); };
    const auto none =
        EmptyNotice(Symbol("arrow.uturn.backward"), "No recently closed tabs. Private sessions are never listed.",
                    "Tabs you close appear here by their site, to open again in a new tab.")
            .visible(isEmpty);
    const auto restoreLast = ButtonRow(
        "Restore last closed tab", [&env, restore] { restore([&env] { env.closedTabs.restoreLast(env.tabs); }); },
        Symbol("arrow.uturn.backward"));
    // The empty list says it already; under a list, the note says it of what is listed.
    return Form("Recently Closed",
                {Section("", {FeatureStatusBanner("p4.closedTabs")}), none, Section("", {rows}),
                 Answered(Section("", {restoreLast.enabled([isEmpty] { return !isEmpty(); })},
                                  [isEmpty] {
                                      return isEmpty() ? std::string()
                                                       : std::string("Private tabs will never appear here.");
                                  }),
                          message)})
        .onAppear(load);
}

View withLibrarySheets(AppEnvironment& env, View base) {
    return base.sheet(env.showHistory, [&env] { return HistoryView(env); }, {720, 720})
        .sheet(env.showBookmarks, [&env] { return BookmarksView(env); }, {720, 720})
        .sheet(env.showNotes, [&env] { return NotesView(env); })
        .sheet(env.showTabs, [&env] { return TabSwitcherView(env); }, {760, 720})
        .sheet(env.showRecentlyClosed, [&env] { return RecentlyClosedTabsView(env).toolbar({DoneButton()}, {}); },
               {560, 560});
}

} // namespace Harnwick
