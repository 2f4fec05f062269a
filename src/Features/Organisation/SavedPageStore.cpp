#include "Features/Organisation/SavedPageStore.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

SavedPageStore::SavedPageStore(RecordStore& store)
    : store_(store), pages_(store.table<SavedPage>()), snapshots_(store.table<PageSnapshot>()) {}

std::string SavedPageStore::savedText(std::string_view readerText) {
    if (!Text::isLongerThan(readerText, maximumCharacters))
        return std::string(readerText);
    auto text = std::string(Text::prefix(readerText, maximumCharacters));
    text += truncationMarker;
    return text;
}

SavedPage SavedPageStore::save(const PageContent& page) {
    const auto address = page.url.string();
    SavedPage saved{.urlString = address, .title = page.title, .readerText = savedText(page.readerText)};
    store_.transaction([&] {
        saved = pages_.insert(std::move(saved));
        snapshots_.insert({.urlString = address, .title = page.title, .readerText = page.readerText});
    });
    return saved;
}

std::vector<SavedPage> SavedPageStore::all() const {
    return pages_.newestFirst(&SavedPage::savedAt).all();
}

void SavedPageStore::remove(const SavedPage& page) {
    store_.transaction([&] {
        pages_.remove(page);
        if (pages_.where(&SavedPage::urlString, page.urlString).isEmpty())
            snapshots_.where(&PageSnapshot::urlString, page.urlString).removeAll();
    });
}

void SavedPageStore::clearAll() {
    store_.transaction([&] {
        pages_.removeAll();
        snapshots_.removeAll();
    });
}

} // namespace Harnwick
