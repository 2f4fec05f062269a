#include "Features/Import/BrowserImportSession.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

std::string bookmarkSentence(const BookmarkStore::ImportResult& result) {
    auto sentence = Text::counted(result.created.size(), "bookmark", "bookmarks") + " added";
    if (!result.createdFolders.empty())
        sentence += " in " + Text::counted(result.createdFolders.size(), "new folder", "new folders");
    if (result.duplicates > 0)
        sentence += fmt::format(" ({} already saved)", result.duplicates);
    return sentence;
}

std::string historySentence(const HistoryStore::ImportResult& result) {
    auto sentence = Text::counted(result.created.size(), "history page", "history pages") + " added";
    if (result.updated > 0)
        sentence += fmt::format(", {} updated", result.updated);
    return sentence;
}

std::string joined(const std::vector<std::string>& sentences) {
    return Text::join(sentences, ". ") + ".";
}

} // namespace

BrowserImportSession::BrowserImportSession(BookmarkStore& bookmarks, HistoryStore& history, SettingsStore& settings)
    : bookmarks_(bookmarks), history_(history), settings_(settings) {}

void BrowserImportSession::read(std::filesystem::path file) {
    tasks_.spawn(readTask(std::move(file)));
}

bool BrowserImportSession::canImport() const {
    const auto& found = payload.get();
    return found && ((includeBookmarks.get() && !found->bookmarks.empty()) ||
                     (includeHistory.get() && settings_.saveHistory.get() && !found->history.empty()));
}

void BrowserImportSession::runImport() {
    if (const auto found = payload.get(); found && !importing.get())
        tasks_.spawn(importTask(found));
}

Task<> BrowserImportSession::readTask(std::filesystem::path file) {
    errorMessage.set(std::nullopt);
    summary.set(std::nullopt);
    forgetImports();
    payload.set(nullptr);
    reading.set(true);
    const auto name = file.filename().string();
    fileName.set(name);
    try {
        auto found = co_await background([file, name](const std::stop_token& stop) {
            const auto data = BrowserDataImport::readFile(file, stop);
            return std::make_shared<const BrowserImportPayload>(BrowserDataImport::parse(data, name));
        });
        if (found->bookmarks.empty() && found->history.empty())
            throw HarnwickError::fileUnsupported("No bookmarks or history were found in " + name);
        includeBookmarks.set(!found->bookmarks.empty());
        includeHistory.set(!found->history.empty() && settings_.saveHistory.get());
        payload.set(std::move(found));
    } catch (const std::exception& error) {
        errorMessage.set(error.what());
    }
    reading.set(false);
}

Task<> BrowserImportSession::importTask(Payload found) {
    importing.set(true);
    errorMessage.set(std::nullopt);
    std::vector<std::string> sentences;
    std::optional<std::string> failure;
    if (includeBookmarks.get() && !found->bookmarks.empty()) {
        try {
            auto result = bookmarks_.importBookmarks(found->bookmarks);
            sentences.push_back(bookmarkSentence(result));
            // A second try after a failure adds to what the first one did, so that undo takes back both.
            if (auto& held = imported_.bookmarks) {
                std::ranges::move(result.created, std::back_inserter(held->created));
                std::ranges::move(result.createdFolders, std::back_inserter(held->createdFolders));
                held->duplicates += result.duplicates;
            } else {
                held = std::move(result);
            }
            canUndo.set(true);
        } catch (const std::exception& error) {
            errorMessage.set(error.what());
            importing.set(false);
            co_return;
        }
    }
    if (includeHistory.get() && !found->history.empty()) {
        try {
            auto result = co_await history_.importVisits(found->history);
            sentences.push_back(historySentence(result));
            if (auto& held = imported_.history) {
                std::ranges::move(result.created, std::back_inserter(held->created));
                held->updated += result.updated;
            } else {
                held = std::move(result);
            }
            canUndo.set(true);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    }
    if (failure) {
        errorMessage.set(failure);
        if (!sentences.empty())
            summary.set(joined(sentences));
    } else {
        summary.set(joined(sentences));
        payload.set(nullptr);
    }
    importing.set(false);
}

void BrowserImportSession::undo() {
    try {
        if (imported_.bookmarks)
            bookmarks_.undoImport(*imported_.bookmarks);
        if (imported_.history)
            history_.undoImport(*imported_.history);
    } catch (const std::exception& error) {
        errorMessage.set(error.what());
        return;
    }
    forgetImports();
    summary.set("Import undone.");
}

void BrowserImportSession::forgetImports() {
    imported_ = {};
    canUndo.set(false);
}

} // namespace Harnwick
