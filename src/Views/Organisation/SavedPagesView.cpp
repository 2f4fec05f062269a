#include "Core/Security/URLValidator.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::size_t previewCharacters = 160;

struct SavedPagesState {
    Binding<std::vector<SavedPage>> pages = makeState<std::vector<SavedPage>>();
    Binding<std::string> message = makeState<std::string>();
};

void reload(SavedPageStore& store, const SavedPagesState& state) {
    try {
        state.pages.set(store.all());
    } catch (const std::exception&) {
        state.pages.set({});
    }
}

/// Runs in the window's tasks, so that a save begun here ends even when the screen has closed. What an earlier save
/// said goes at once: only the store's answer to this one may say that the page is kept.
Task<> saveSelectedPage(AppEnvironment& env, SavedPagesState state) {
    // Nor may a notice of an earlier save that still stands in the window.
    withdrawToasts("saved-pages");
    state.message.set("Saving…");
    std::string outcome = "Saved locally. Not synced.";
    try {
        if (!co_await env.organisation.saveSelectedPage(env.tabs))
            outcome = "Nothing to save yet.";
    } catch (const std::exception& error) {
        outcome = std::string("The page wasn’t saved. ") + error.what();
    }
    reload(env.organisation.savedPages, state);
    state.message.set(std::move(outcome));
}

View pageRow(AppEnvironment& env, const SavedPagesState& state, const SavedPage& page) {
    const auto open = [&env, address = page.urlString] {
        if (const auto url = URLValidator::url(address))
            env.tabs.load(*url);
    };
    const auto remove = [&env, state, page] {
        // The row goes with its button.
        MainLoop::post([&env, state, page] {
            try {
                env.organisation.savedPages.remove(page);
            } catch (const std::exception&) {
                // The list shows what the store holds.
            }
            reload(env.organisation.savedPages, state);
        });
    };
    const auto title = page.title.empty() ? page.urlString : page.title;
    const auto lines = VStack(
        4, {Label(title, {.lines = 1}).style("heading"), Footnote(page.urlString, {.lines = 1}),
            Label(std::string(Text::prefix(page.readerText, previewCharacters)), {.lines = 3}).style("caption")});
    const auto buttons =
        HStack(6, {Button("Open", open).spokenAs("Open " + title),
                   IconButton("Delete", Symbol("trash"), remove).style("flat").spokenAs("Delete " + title)})
            .align(Align::end, Align::center);
    return HStack(12, {lines.expandWidth(), buttons})
        .margin(8, 12)
        .focusable()
        .onKey([remove](const KeyPress& key) {
            if (key.name != "delete")
                return false;
            remove();
            return true;
        })
        .contextMenu(
            [open, remove] { return Menu{{.title = "Open", .action = open}, {.title = "Delete", .action = remove}}; });
}

} // namespace

View SavedPagesView(AppEnvironment& env) {
    const SavedPagesState state;
    const auto save = [&env, state] {
        if (env.tabs.selectedTab())
            env.organisation.tasks.spawn(saveSelectedPage(env, state));
    };
    const auto rows = ForEach(state.pages, [&env, state](const SavedPage& page) { return pageRow(env, state, page); });
    const auto none = EmptyNotice(Symbol("square.and.arrow.down"), "No Saved Pages",
                                  "Save current page keeps the text of the page you are reading on this computer, to "
                                  "read here again without the network.")
                          .visible([state] { return state.pages.get().empty(); });
    return Form("Saved Pages",
                {Section("", {FeatureStatusBanner("p2.savedpages")}),
                 Answered(Section("", {ButtonRow("Save current page", save, Symbol("square.and.arrow.down"))}),
                          state.message),
                 none, Section("", {rows})})
        .onAppear([&env, state] { reload(env.organisation.savedPages, state); });
}

View withOrganisationSheets(AppEnvironment& env, View base) {
    return base.sheet(env.showSavedPages, [&env] { return SavedPagesView(env).toolbar({DoneButton()}, {}); },
                      {640, 720});
}

} // namespace Harnwick
