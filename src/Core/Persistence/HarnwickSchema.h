#pragma once

#include "Platform/Database/TableDefinition.h"

/// The tables of the local store.
namespace Harnwick::HarnwickSchema {

/// An index that a version added to an earlier table.
struct AddedIndex {
    std::type_index record;
    std::string_view columns;
};

/// What one version added. No version has changed an earlier table but for its indexes.
struct Version {
    std::vector<TableDefinition> tables;
    std::vector<AddedIndex> indexes = {};
};

/// Oldest first. A store's version number is how many of these it has.
const std::vector<Version>& versions();

/// The subset of the history that `minimizeAutomaticRecords` has to look at.
inline constexpr std::string_view unreducedHistory = "unreduced";

} // namespace Harnwick::HarnwickSchema
