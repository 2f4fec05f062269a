#pragma once

#include "Core/Page/PageContent.h"
#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

/// Pages kept for reading later: their reader text, on this device only. Main thread only; failures of the store
/// are thrown as `DatabaseError`.
class SavedPageStore {
public:
    /// The most characters of a page's text that a saved page keeps; the snapshot keeps all of it.
    static constexpr std::size_t maximumCharacters = 80'000;
    static constexpr std::string_view truncationMarker = "\n\n[truncated]";

    explicit SavedPageStore(RecordStore& store);

    /// Stores a saved page and a snapshot of the whole text together, or neither. Saving a page twice keeps both.
    SavedPage save(const PageContent& page);
    /// Newest first.
    std::vector<SavedPage> all() const;
    /// The snapshots of its address go with the last saved page of that address, so that no copy of its text stays
    /// where no screen shows it.
    void remove(const SavedPage& page);
    /// Every saved page, and with them their snapshots.
    void clearAll();

    /// The text that a saved page keeps of `readerText`.
    static std::string savedText(std::string_view readerText);

private:
    RecordStore& store_;
    Table<SavedPage> pages_;
    Table<PageSnapshot> snapshots_;
};

} // namespace Harnwick
