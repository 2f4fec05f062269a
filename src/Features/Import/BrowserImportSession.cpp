#include "Features/Import/BrowserImportSession.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

/// Every count in the summary is written as the desktop writes numbers.
std::string grouped(std::integral auto count) {
    return Text::grouped(static_cast<std::int64_t>(count));
}

std::string bookmarkSentence(const BookmarkStore::ImportResult& result) {
    auto sentence = Text::counted(result.created.size(), "bookmark", "bookmarks") + " added";
    if (!result.createdFolders.empty())
        sentence += " in " + Text::counted(result.createdFolders.size(), "new folder", "new folders");
    if (result.duplicates > 0)
        sentence += fmt::format(" ({} already saved)", grouped(result.duplicates));
    return sentence;
}

std::string historySentence(const HistoryStore::ImportResult& result) {
    auto sentence = Text::counted(result.created.size(), "history page", "history pages") + " added";
    if (result.updated > 0)
        sentence += fmt::format(", {} updated", grouped(result.updated));
    return sentence;
}

std::string joined(const std::vector<std::string>& sentences) {
    return Text::join(sentences, ". ") + ".";
}

} // namespace

BrowserImportSession::BrowserImportSession(BookmarkStore& bookmarks, HistoryStore& history, SettingsStore& settings)
    : bookmarks_(bookmarks), history_(history), settings_(settings) {}

std::vector<std::string> BrowserImportSession::unreadSentences(const BrowserImportPayload& payload, bool bookmarks,
                                                               bool history) {
    const auto& unread = payload.unread;
    std::vector<std::string> sentences;
    if (bookmarks && unread.bookmarksPastLimit > 0) {
        sentences.push_back(fmt::format("Only the first {} bookmarks are read, so {} more in the file are left out",
                                        grouped(BrowserDataImport::maximumBookmarks),
                                        grouped(unread.bookmarksPastLimit)));
    }
    if (bookmarks && unread.bookmarksUnfinished) {
        const auto inFile = unread.bookmarksInFile.value_or(0);
        if (payload.bookmarks.empty() && inFile == 1)
            sentences.emplace_back("The one bookmark in the file couldn’t be read, as the file is damaged");
        else if (payload.bookmarks.empty() && inFile > 1)
            sentences.push_back(fmt::format(
                "None of the {} bookmarks in the file could be read, as the file is damaged", grouped(inFile)));
        else if (payload.bookmarks.empty())
            sentences.emplace_back("None of the bookmarks could be read, as the file is damaged");
        else
            sentences.emplace_back("Some of the bookmarks couldn’t be read, as the file is damaged");
    }
    if (history && unread.historyPastLimit) {
        sentences.push_back(fmt::format("Only the newest {} history pages are read, so older ones in the file are "
                                        "left out",
                                        grouped(BrowserDataImport::maximumVisits)));
    }
    if (history && unread.historyUnfinished && payload.history.empty())
        sentences.emplace_back("None of the history could be read, as the file is damaged");
    else if (history && unread.historyUnfinished)
        sentences.emplace_back("Some of the history couldn’t be read, as the file is damaged");
    return sentences;
}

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
        if (found->bookmarks.empty() && found->history.empty()) {
            if (found->unread.bookmarksUnfinished || found->unread.historyUnfinished) {
                throw std::runtime_error(
                    fmt::format("No bookmarks or history could be read from {}, as the file is damaged.", name));
            }
            // A browser that runs keeps what it writes in a log beside the file until it quits.
            if (found->keepsALog) {
                throw std::runtime_error(fmt::format(
                    "No bookmarks or history were found in {}, as its browser was probably running when it was "
                    "copied. Quit the browser, copy the file from its profile folder again, and choose the copy.",
                    name));
            }
            throw HarnwickError::unusableFile(
                fmt::format("No bookmarks or history were found in {}, so there is nothing to import.", name));
        }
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
            std::ranges::move(unreadSentences(*found, true, false), std::back_inserter(sentences));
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
            // The bookmarks go in at once or not at all, and history comes after them.
            errorMessage.set(fmt::format("{} Nothing was imported.", error.what()));
            importing.set(false);
            co_return;
        }
    }
    if (includeHistory.get() && !found->history.empty()) {
        try {
            auto result = co_await history_.importVisits(found->history);
            sentences.push_back(historySentence(result));
            std::ranges::move(unreadSentences(*found, false, true), std::back_inserter(sentences));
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
