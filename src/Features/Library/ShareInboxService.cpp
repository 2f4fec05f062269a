#include "Features/Library/ShareInboxService.h"

#include "Core/Security/URLValidator.h"
#include "Core/Shared/SharedInboxFileStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Tabs/TabManager.h"

namespace Harnwick {

std::vector<SharedInboxItem> ShareInboxService::importPendingFiles() {
    std::vector<SharedInboxItem> created;
    for (const auto& record : SharedInboxFileStore::pending()) {
        if (const auto url = URLValidator::url(record.urlString))
            created.push_back(enqueue(*url, record.title, record.destination == "ask" ? "ask" : "note"));
        SharedInboxFileStore::remove(record.id);
    }
    return created;
}

SharedInboxItem ShareInboxService::enqueue(const URL& url, std::string title, std::string_view destination) {
    const auto valid = URLValidator::url(url.string());
    if (!valid)
        throw HarnwickError::invalidURL(url.string());
    return items_.insert({.urlString = valid->string(),
                          .title = std::move(title),
                          .destination = destination == "ask" ? "ask" : "note"});
}

void ShareInboxService::consume(const SharedInboxItem& item, const Window& window) {
    const auto stored = items_.find(item.rowID);
    if (!stored || stored->consumed)
        return;
    const auto url = URLValidator::url(stored->urlString);
    if (!url)
        throw HarnwickError::invalidURL(stored->urlString);
    if (stored->destination == "ask") {
        window.tabs.newTab(std::nullopt, *url);
        window.assistantInput.set("What does this shared page say?");
        window.showAssistant.set(true);
    } else {
        notes_.create({.title = stored->title,
                       .markdown = "Shared from another app.\n\n" + url->string(),
                       .sourceURL = *url,
                       .sourceTitle = stored->title});
        window.showNotes.set(true);
    }
    items_.update(*stored, [](SharedInboxItem& row) { row.consumed = true; });
}

} // namespace Harnwick
