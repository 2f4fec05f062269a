#include "Platform/Async/Background.h"
#include "Platform/Storage/Files.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/UI.h"
#include "Views/Import/BrowserImportView.h"
#include "Views/Roadmap/FeatureStatusBanner.h"
#include "Views/Sync/SyncViews.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

/// Far more than the export of a library within the store's limits.
constexpr std::size_t largestDocument = 300'000'000;

struct TransferScreen {
    Binding<std::string> message = makeState<std::string>();
    Binding<std::string> exportJSON = makeState<std::string>();
    Binding<std::string> notesMarkdown = makeState<std::string>();
};

void exportAll(AppEnvironment& env, const TransferScreen& screen) {
    try {
        auto bundle = env.backupAndSync.transfer.exportAll();
        screen.message.set(bundle.notesMarkdown.empty() ? "Exported bookmarks/chats/research JSON."
                                                        : "Exported JSON plus notes Markdown.");
        screen.exportJSON.set(std::move(bundle.json));
        screen.notesMarkdown.set(std::move(bundle.notesMarkdown));
    } catch (const std::exception& error) {
        screen.message.set(error.what());
    }
}

/// Runs in the window's tasks, so that an import ends against its store also when the screen has closed first.
Task<> importBookmarks(AppEnvironment& env, TransferScreen screen) {
    const auto file = co_await Desktop::chooseFileToOpen("Choose a JSON File to Import");
    if (!file)
        co_return;
    try {
        const auto data = co_await background([file = *file] {
            if (Files::size(file) > largestDocument)
                throw std::runtime_error("This file is too large to be an export, so it wasn’t read.");
            return Files::read(file);
        });
        screen.message.set(env.backupAndSync.transfer.importJSON(data));
    } catch (const FileError& error) {
        screen.message.set(fmt::format("The file couldn’t be read: {}.", error.what()));
    } catch (const std::exception& error) {
        screen.message.set(error.what());
    }
}

/// Saves one of the exported texts where the user chooses.
Task<> saveText(TransferScreen screen, std::string name, std::string text) {
    const auto file = co_await Desktop::chooseFileToSave(std::move(name));
    if (!file)
        co_return;
    try {
        co_await background([file = *file, text = std::move(text)] { Files::write(file, text); });
        screen.message.set(fmt::format("Saved “{}”.", file->filename().string()));
    } catch (const std::exception& error) {
        screen.message.set(fmt::format("The file couldn’t be saved: {}.", error.what()));
    }
}

/// The first twelve lines of a text, as the screen shows them; the whole is copied or saved.
std::string firstLines(const std::string& text) {
    constexpr std::size_t shown = 12;
    std::size_t end = 0;
    for (std::size_t line = 0; line < shown && end != std::string::npos; ++line)
        end = text.find('\n', end == 0 ? 0 : end + 1);
    return end == std::string::npos ? text : text.substr(0, end) + "\n…";
}

/// One of the exported texts, with a way to copy it and to save it, `kind` naming it in their titles.
View exported(AppEnvironment& env, const TransferScreen& screen, const std::string& kind, Binding<std::string> text,
              std::string fileName) {
    return Section(
        "Exported " + kind,
        {
            HStack(8, {Button("Copy " + kind, Symbol("doc.on.doc"), [text] { Desktop::copyText(text.get()); }),
                       Button("Save " + kind + "…", Symbol("square.and.arrow.down"),
                              [&env, screen, text, fileName] {
                                  env.backupAndSync.tasks.spawn(saveText(screen, fileName, text.get()));
                              })}),
            Label([text] { return firstLines(text.get()); }, {.isSelectable = true}).style("monospace caption"),
        });
}

} // namespace

View ImportExportView(AppEnvironment& env) {
    const TransferScreen screen;
    const auto has = [](Binding<std::string> text) { return [text] { return !text.get().empty(); }; };
    return Form(
        "Import / Export",
        {
            Section("", {FeatureStatusBanner("p3.importexport")}),
            Section("",
                    {
                        Link("Import from Another Browser", [&env] { return BrowserImportView(env); },
                             {.symbol = Symbol("square.and.arrow.down.on.square")}),
                        ButtonRow(
                            "Export all", [&env, screen] { exportAll(env, screen); }, Symbol("square.and.arrow.up")),
                        ButtonRow(
                            "Import bookmarks JSON",
                            [&env, screen] { env.backupAndSync.tasks.spawn(importBookmarks(env, screen)); },
                            Symbol("doc.badge.plus")),
                    }),
            Label(screen.message, {.isSelectable = true})
                .identifier("transfer.status")
                .margin(0, 12)
                .visible(has(screen.message)),
            When(has(screen.exportJSON),
                 [&env, screen] { return exported(env, screen, "JSON", screen.exportJSON, "Harnwick-export.json"); }),
            When(has(screen.notesMarkdown),
                 [&env, screen] {
                     return exported(env, screen, "Notes Markdown", screen.notesMarkdown, "Harnwick-notes.md");
                 }),
        });
}

} // namespace Harnwick
