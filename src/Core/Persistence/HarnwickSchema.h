#pragma once

#include "Platform/Database/TableDefinition.h"

/// The tables of the local store.
namespace Harnwick::HarnwickSchema {

/// The tables that one version added. No version has changed an earlier table.
using Version = std::vector<TableDefinition>;

/// Oldest first. A store's version number is how many of these it has.
const std::vector<Version>& versions();

/// The subset of the history that `minimizeAutomaticRecords` has to look at.
inline constexpr std::string_view unreducedHistory = "unreduced";

} // namespace Harnwick::HarnwickSchema
