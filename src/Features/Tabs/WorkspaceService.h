#pragma once

#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

/// The spaces that tabs and other records belong to. There is always a default one, "Personal".
class WorkspaceService {
public:
    /// Makes the default space when the store has no space at all.
    explicit WorkspaceService(RecordStore&);

    /// By name, ignoring case, with numbers in their order. These three throw `DatabaseError`.
    std::vector<Workspace> all() const;
    /// A blank name becomes "Space".
    Workspace create(std::string_view name, bool isDefault = false);
    /// The first default space by name, made when there is none.
    Workspace defaultSpace();

private:
    Table<Workspace> spaces_;
};

} // namespace Harnwick
