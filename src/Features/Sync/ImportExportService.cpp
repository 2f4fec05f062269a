#include "Features/Sync/ImportExportService.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Retrieval/ResearchEngine.h"
#include "Platform/Database/Database.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

ImportExportService::ImportExportService(RecordStore& store, NoteStore& notes, BookmarkStore& bookmarks,
                                         ConversationStore& conversations, ResearchEngine& research)
    : store_(store), notes_(notes), bookmarks_(bookmarks), conversations_(conversations), research_(research) {}

ExportBundle ImportExportService::exportAll() const {
    auto bookmarks = JSON::array();
    for (const auto& bookmark : bookmarks_.bookmarks()) {
        bookmarks.push_back(
            {{"title", bookmark.title}, {"url", bookmark.urlString}, {"tags", Text::join(bookmark.tags, ",")}});
    }
    auto chats = JSON::array();
    for (const auto& conversation : conversations_.recent(30))
        chats.push_back({{"title", conversation.title}, {"url", conversation.relatedURLString.value_or("")}});
    auto research = JSON::array();
    for (const auto& project : research_.allProjects())
        research.push_back({{"query", project.query}, {"report", project.reportMarkdown.value_or("")}});
    auto watches = JSON::array();
    store_.table<WatchedPage>().forEach(
        [&](const WatchedPage& page) { watches.push_back({{"url", page.urlString}, {"note", page.note}}); });
    const JSON document = {{"app", "Harnwick"},
                           {"bookmarks", std::move(bookmarks)},
                           {"chats", std::move(chats)},
                           {"research", std::move(research)},
                           {"watches", std::move(watches)}};
    return {.json = prettyJSONText(document), .notesMarkdown = NoteStore::exportMarkdown(notes_.all())};
}

std::string ImportExportService::importJSON(std::string_view data) {
    const auto document = parseJSON(data);
    if (!document)
        throw std::runtime_error("The file isn’t valid JSON, so nothing was imported.");
    if (!document->is_object())
        throw HarnwickError::unusableFile("The file is JSON but not a JSON object, so nothing was imported.");

    // Only an array of objects whose members are all strings is read.
    std::vector<std::pair<URL, std::string>> entries;
    const auto& list = memberOf(*document, "bookmarks");
    bool isWellFormed = list.is_array();
    for (const auto& each : isWellFormed ? list : JSON::array()) {
        if (!each.is_object()) {
            isWellFormed = false;
            break;
        }
        for (const auto& [key, value] : each.items()) {
            if (!value.is_string())
                isWellFormed = false;
        }
        if (!isWellFormed)
            break;
        const auto text = memberAs<std::string>(each, "url");
        const auto url = text ? URLValidator::url(*text) : std::nullopt;
        if (!url)
            continue;
        auto title = memberAs<std::string>(each, "title").value_or(url->host().empty() ? "Bookmark" : url->host());
        entries.emplace_back(*url, std::move(title));
    }
    std::size_t count = 0;
    if (isWellFormed) {
        try {
            store_.transaction([&] {
                for (const auto& [url, title] : entries) {
                    bookmarks_.add(url, title);
                    ++count;
                }
            });
        } catch (const DatabaseError& error) {
            throw HarnwickError::storage(fmt::format("{} Nothing was imported.", error.what()));
        }
    }
    return fmt::format("Imported {}. Notes and chats stay local unless you paste them separately.",
                       Text::counted(count, "bookmark", "bookmarks"));
}

} // namespace Harnwick
