#include "Views/Import/BrowserImportView.h"

#include "Features/Import/BrowserDataImport.h"
#include "Features/Import/BrowserImportSession.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

View note(LiveText text) {
    return Footnote(std::move(text));
}

View howTo(const std::string& browser, const std::string& steps) {
    return Disclosure(browser, {note(steps).margin(6, 12)});
}

} // namespace

View BrowserImportView(AppEnvironment& env) {
    const auto session = std::make_shared<BrowserImportSession>(env.bookmarks, env.history, env.settings);
    const auto tasks = makeTasks();
    // Weak in what the screen's own controls hold, so that the session ends with the screen.
    const std::weak_ptr<BrowserImportSession> weak = session;
    const auto& state = *session;
    const auto savesHistory = [&env] { return env.settings.saveHistory.get(); };

    const auto choose = [weak, tasks] {
        tasks->spawn([](std::weak_ptr<BrowserImportSession> weak) -> Task<> {
            const auto file = co_await Desktop::chooseFileToOpen("Choose a File to Import");
            if (const auto session = weak.lock(); session && file)
                session->read(*file);
        }(weak));
    };
    const auto startImport = [weak] {
        if (const auto session = weak.lock())
            session->runImport();
    };
    const auto undo = [weak] {
        if (const auto session = weak.lock())
            session->undo();
    };

    const auto count = [&state](auto member) {
        return [&state, member] {
            const auto& payload = state.payload.get();
            return payload ? std::invoke(member, *payload).size() : std::size_t{0};
        };
    };
    const auto bookmarks = count(&BrowserImportPayload::bookmarks);
    const auto history = count(&BrowserImportPayload::history);
    const auto payloadText = [&state](std::function<std::string(const BrowserImportPayload&)> text) {
        return [&state, text] {
            const auto& payload = state.payload.get();
            return payload ? text(*payload) : std::string();
        };
    };

    const auto preview = [=, &state] {
        return Section(
            [&state] { return "Found in " + state.fileName.get(); },
            {
                Value("Source", payloadText([](const auto& payload) { return std::string(titleOf(payload.source)); })),
                Toggle(
                    [bookmarks] {
                        return fmt::format("Bookmarks ({})", Text::grouped(static_cast<std::int64_t>(bookmarks())));
                    },
                    session->includeBookmarks)
                    .enabled([bookmarks] { return bookmarks() > 0; }),
                Toggle(
                    [history] {
                        return fmt::format("History ({})", Text::grouped(static_cast<std::int64_t>(history())));
                    },
                    session->includeHistory)
                    .enabled([history, savesHistory] { return history() > 0 && savesHistory(); }),
                note("Save history is off, so history can’t be imported. Turn it on in Settings to include it.")
                    .visible([history, savesHistory] { return history() > 0 && !savesHistory(); }),
                note(payloadText([](const auto& payload) {
                    return payload.ignoredFiles.empty()
                               ? std::string()
                               : fmt::format("Not read: {}. Veltrose never imports passwords, payment cards or "
                                             "extensions.",
                                             Text::join(payload.ignoredFiles, ", "));
                })),
                note(payloadText([](const auto& payload) {
                    const auto unread = BrowserImportSession::unreadSentences(payload, true, true);
                    return unread.empty() ? std::string() : Text::join(unread, ". ") + ".";
                })),
                note(payloadText([](const auto& payload) {
                    return payload.skipped < 1    ? std::string()
                           : payload.skipped == 1 ? std::string("1 entry that isn’t a web page will be skipped.")
                                                  : fmt::format("{} entries that aren’t web pages will be skipped.",
                                                                Text::grouped(payload.skipped));
                })),
                Button([&state] { return state.importing.get() ? "Importing…" : "Import"; }, startImport)
                    .style("suggested-action")
                    .align(Align::start)
                    .enabled([&state] { return !state.importing.get() && state.canImport(); }),
            });
    };
    const auto outcome = [&state, undo] {
        return Section("Imported", {Label([&state] { return state.summary.get().value_or(""); }),
                                    ButtonRow("Undo Import", undo).style("destructive").visible(state.canUndo)});
    };

    return Form("Import from Another Browser",
                {
                    Section("", {Button([&state] { return state.reading.get() ? "Reading file…" : "Choose File…"; },
                                        Symbol("doc.badge.plus"), choose)
                                     .align(Align::start)
                                     .enabled([&state] { return !state.reading.get() && !state.importing.get(); }),
                                 note("Works with a Safari export (.zip), a bookmarks HTML file from any browser, "
                                      "Chrome, Brave, Edge or Arc “Bookmarks” and “History” files, Google Takeout "
                                      "history, and Firefox bookmark backups or places.sqlite. Files are read on this "
                                      "device and nothing is uploaded.")}),
                    When([&state] { return state.errorMessage.get().has_value(); },
                         [&state] {
                             return Section("", {HStack(8, {Icon(Symbol("exclamationmark.triangle")),
                                                            Label([&state] {
                                                                return state.errorMessage.get().value_or("");
                                                            }).expandWidth()})
                                                     .style("warning")});
                         }),
                    When([&state] { return state.payload.get() != nullptr; }, preview),
                    When([&state] { return state.summary.get().has_value(); }, outcome),
                    Section("How to export from another browser",
                            {
                                howTo("Safari",
                                      "On a Mac: in Safari choose File → Export Browsing Data to File, then select "
                                      "Bookmarks and History. On iPhone or iPad: Settings → Apps → Safari → Export. "
                                      "Choose the .zip file here; passwords and cards in it are not read."),
                                howTo("Chrome, Brave, Edge, Arc",
                                      "Bookmarks: open the Bookmarks manager, use the ⋮ menu and choose Export "
                                      "bookmarks. History: download it from Google Takeout (Chrome), or on a computer "
                                      "quit the browser and copy the “History” file from its profile folder, for "
                                      "example ~/.config/BraveSoftware/Brave-Browser/Default/History."),
                                howTo("Firefox", "Bookmarks: Bookmarks → Manage Bookmarks → Import and Backup → Export "
                                                 "Bookmarks to HTML. Bookmarks and history together: quit Firefox and "
                                                 "copy places.sqlite from your profile folder."),
                            },
                            "Save the file on this computer, then choose it above."),
                })
        .keep(tasks)
        .keep(session)
        .onAppear([] { BrowserDataImport::removeLeftoverCopies(); });
}

void showBrowserImport(AppEnvironment& env, Binding<bool> isShown) {
    isShown.set(true);
    pushScreen(BrowserImportView(env).keep(Subscription::endingWith([isShown] { isShown.set(false); })));
}

} // namespace Harnwick
