#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Features/Tabs/BrowserTab.h"

namespace Harnwick {

/// Named lists of links that the user keeps: tabs put aside, and notes. An item keeps the address and title it had
/// when it was added. Main thread only; failures of the store are thrown as `DatabaseError`.
class CollectionStore {
public:
    explicit CollectionStore(RecordStore& store);

    /// Trimmed; a blank name becomes "Untitled". Names need not be unique.
    Collection create(std::string_view name);
    /// Newest first.
    std::vector<Collection> all() const;
    /// The same tab twice gives two items; a tab without an address gives an item without one.
    void add(const BrowserTab& tab, const Collection& collection);
    void add(const Note& note, const Collection& collection);
    /// In the order they were added. Reading them follows later additions.
    std::vector<CollectionItem> items(const Collection& collection) const;
    std::size_t itemCount(const Collection& collection) const;

private:
    Table<Collection> collections_;
    Table<CollectionItem> items_;
};

} // namespace Harnwick
