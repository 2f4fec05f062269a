#pragma once

#include "Core/Persistence/Records.h"
#include "Platform/Database/Table.h"

#include <map>

namespace Harnwick {

/// The local store. The process has one, which all windows share, so that each sees the others' changes at once.
/// Main thread only.
///
///     store.table<NetworkEvent>().insert({.destination = host, .reason = "Model download"});
///     store.table<NetworkEvent>().newestFirst(&NetworkEvent::createdAt).limit(200).all();
class RecordStore : Pinned {
public:
    /// Prepares the data folders and opens the user's store. To start anew, let go of it and call
    /// `AppDirectories::setStoreAside()`.
    static std::unique_ptr<RecordStore> open();

    /// Creates or migrates the store in `file`, or without one makes a store in memory, and cuts down what was
    /// recorded automatically to what may be kept. What it throws is a sentence for the user.
    explicit RecordStore(const std::optional<std::filesystem::path>& file = std::nullopt);

    template <StoredRecord T>
    Table<T> table() {
        return Table<T>(tables_.at(typeid(T)));
    }

    /// Keeps all that `body` changes or, when it throws, none of it.
    void transaction(const std::function<void()>& body) { database_.transaction(body); }

private:
    void linkParentsToChildren();
    void migrate();

    Database database_;
    std::map<std::type_index, StoredTable> tables_;
};

} // namespace Harnwick
