#include "Core/Persistence/RecordStore.h"

#include "Core/Persistence/AppDirectories.h"
#include "Core/Persistence/AutomaticRecords.h"
#include "Core/Persistence/HarnwickSchema.h"
#include "Core/Utilities/AppLog.h"

#include <fmt/format.h>

namespace Harnwick {

std::unique_ptr<RecordStore> RecordStore::open() {
    AppDirectories::prepare();
    return std::make_unique<RecordStore>(AppDirectories::storeFile());
}

RecordStore::RecordStore(const std::optional<std::filesystem::path>& file) : database_(file) {
    for (const auto& version : HarnwickSchema::versions()) {
        for (const auto& definition : version.tables)
            tables_.try_emplace(definition.record, database_, definition);
    }
    linkParentsToChildren();
    migrate();
    minimizeAutomaticRecords(*this);
    AppLog::persistence.info(fmt::format("Opened the local store inMemory={}", !file));
}

void RecordStore::linkParentsToChildren() {
    for (auto& [childType, child] : tables_) {
        for (auto& [parentType, parent] : tables_) {
            if (std::ranges::count(child.definition().columns, parent.definition().name, &TableColumn::parentTable) > 0)
                parent.addChild(child);
        }
    }
}

void RecordStore::migrate() {
    const std::span versions(HarnwickSchema::versions());
    const auto stored = static_cast<std::size_t>(database_.userVersion());
    if (stored > versions.size())
        throw DatabaseError(
            "The local database was written by a newer version of Harnwick. Update Harnwick to open it.");
    if (stored == versions.size())
        return;

    transaction([&] {
        for (const auto& version : versions.subspan(stored)) {
            for (const auto& definition : version.tables)
                tables_.at(definition.record).create();
            for (const auto& [record, columns] : version.indexes)
                tables_.at(record).createIndex(columns);
        }
        database_.setUserVersion(static_cast<int>(versions.size()));
    });
}

} // namespace Harnwick
