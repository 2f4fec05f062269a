#include "Features/Organisation/CollectionStore.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

CollectionStore::CollectionStore(RecordStore& store)
    : collections_(store.table<Collection>()), items_(store.table<CollectionItem>()) {}

Collection CollectionStore::create(std::string_view name) {
    const auto trimmed = Text::trim(name);
    return collections_.insert({.name = std::string(trimmed.empty() ? "Untitled" : trimmed)});
}

std::vector<Collection> CollectionStore::all() const {
    return collections_.newestFirst(&Collection::createdAt).all();
}

void CollectionStore::add(const BrowserTab& tab, const Collection& collection) {
    const auto& url = tab.url.get();
    items_.insert({.urlString = url ? std::optional(url->string()) : std::nullopt,
                   .title = *tab.title,
                   .kind = "tab",
                   .collection = collection.rowID});
}

void CollectionStore::add(const Note& note, const Collection& collection) {
    items_.insert(
        {.urlString = note.sourceURLString, .title = note.title, .kind = "note", .collection = collection.rowID});
}

std::vector<CollectionItem> CollectionStore::items(const Collection& collection) const {
    return items_.where(&CollectionItem::collection, collection.rowID).all();
}

std::size_t CollectionStore::itemCount(const Collection& collection) const {
    return items_.where(&CollectionItem::collection, collection.rowID).count();
}

} // namespace Harnwick
