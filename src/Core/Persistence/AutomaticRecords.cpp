#include "Core/Persistence/AutomaticRecords.h"

#include "Core/Persistence/HarnwickSchema.h"
#include "Core/Persistence/RecordStore.h"
#include "Core/Security/URLValidator.h"

namespace Harnwick {

namespace {

std::optional<URL> siteOf(const std::optional<std::string>& address) {
    return URLValidator::automaticSite(URL::parse(address.value_or("")));
}

/// False when the record has no site.
bool reduceToSite(auto& record) {
    const auto site = siteOf(record.urlString);
    if (site) {
        record.urlString = site->string();
        record.title = site->host();
    }
    return site.has_value();
}

// Each of these reduces a record, and tells whether it may be kept.

bool reduce(HistoryItem& item) {
    item.faviconData.reset();
    item.extractedSummary.reset();
    return !item.isPrivateSession && reduceToSite(item);
}

bool reduce(BrowserTabState& tab) {
    return !tab.isPrivate && reduceToSite(tab);
}

bool reduce(RecentlyClosedTab& tab) {
    return reduceToSite(tab);
}

bool reduce(AIConversation& conversation) {
    if (conversation.relatedURLString) {
        const auto site = siteOf(conversation.relatedURLString);
        conversation.relatedURLString = site ? std::optional(site->string()) : std::nullopt;
        conversation.title = site ? site->host() : "Chat";
    }
    return true;
}

bool reduce(EmbeddingChunk& chunk) {
    return chunk.kind != "page";
}

template <StoredRecord T>
void reduceAll(RecordStore& store, const Rows<T>& rows) {
    const auto table = store.table<T>();
    for (const auto& record : rows.all()) {
        auto reduced = record;
        if (!reduce(reduced)) {
            table.remove(record);
        } else if (reduced != record) {
            table.update(record, [&](T& stored) { stored = reduced; });
        }
    }
}

} // namespace

void minimizeAutomaticRecords(RecordStore& store) {
    store.transaction([&] {
        reduceAll(store, store.table<HistoryItem>().within(HarnwickSchema::unreducedHistory));
        reduceAll(store, store.table<BrowserTabState>());
        reduceAll(store, store.table<RecentlyClosedTab>());
        reduceAll(store, store.table<AIConversation>());
        reduceAll(store, store.table<EmbeddingChunk>().where(&EmbeddingChunk::kind, "page"));
    });
}

} // namespace Harnwick
