#include "Features/AppInformation/SchemaMigrationService.h"

#include "Core/Persistence/HarnwickSchema.h"
#include "Core/Utilities/HarnwickError.h"

#include <algorithm>

namespace Harnwick {

SchemaMigrationService::Version SchemaMigrationService::currentVersion() const {
    return {static_cast<int>(HarnwickSchema::versions().size()), 0, 0};
}

void SchemaMigrationService::migrateToV2() const {
    if (currentVersion() < Version{2, 0, 0})
        throw HarnwickError::storage("Schema v2 is not registered.");
}

bool SchemaMigrationService::includesShareInbox() const {
    return std::ranges::any_of(HarnwickSchema::versions(), [](const auto& version) {
        return std::ranges::any_of(version.tables, [](const auto& table) { return table.name == "SharedInboxItem"; });
    });
}

} // namespace Harnwick
