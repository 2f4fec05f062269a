#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Import/BrowserImportPayload.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Observable.h"

#include <filesystem>
#include <memory>

namespace Harnwick {

/// What the import screen does: reads one file off the main thread, holds what it found, imports the chosen part
/// into the stores, and takes back every import made since the file was read. It ends with its screen.
class BrowserImportSession : Pinned {
public:
    using Payload = std::shared_ptr<const BrowserImportPayload>;

    BrowserImportSession(BookmarkStore& bookmarks, HistoryStore& history, SettingsStore& settings);

    Observable<bool> reading;
    Observable<bool> importing;
    Observable<std::string> fileName;
    /// What was found and not yet imported.
    Observable<Payload> payload;
    Observable<bool> includeBookmarks{true};
    Observable<bool> includeHistory{true};
    /// The last failure, for the user.
    Observable<std::optional<std::string>> errorMessage;
    /// How the last import or undo went.
    Observable<std::optional<std::string>> summary;
    Observable<bool> canUndo;

    /// Forgets what came before, and reads the file. A read that is under way when the session ends is dropped.
    void read(std::filesystem::path file);
    /// Whether Import has anything to do.
    bool canImport() const;
    void runImport();
    void undo();
    bool isBusy() const { return tasks_.isBusy(); }

    /// What the payload leaves out of its file, a sentence each without a full stop: of its bookmarks, of its
    /// history, or of both.
    static std::vector<std::string> unreadSentences(const BrowserImportPayload& payload, bool bookmarks, bool history);

private:
    struct Imported {
        std::optional<BookmarkStore::ImportResult> bookmarks;
        std::optional<HistoryStore::ImportResult> history;
    };

    Task<> readTask(std::filesystem::path file);
    Task<> importTask(Payload found);
    void forgetImports();

    BookmarkStore& bookmarks_;
    HistoryStore& history_;
    SettingsStore& settings_;
    Imported imported_;
    // Last, so that its tasks end before what they use.
    TaskScope tasks_;
};

} // namespace Harnwick
