#include "Features/Tabs/WorkspaceService.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

WorkspaceService::WorkspaceService(RecordStore& store) : spaces_(store.table<Workspace>()) {
    try {
        if (spaces_.isEmpty())
            create("Personal", true);
    } catch (const DatabaseError&) {
        // The next call of `defaultSpace` tries again.
        AppLog::persistence.error("Could not make the default space");
    }
}

std::vector<Workspace> WorkspaceService::all() const {
    auto spaces = spaces_.all();
    std::ranges::stable_sort(
        spaces, [](const Workspace& a, const Workspace& b) { return Text::compareNaturally(a.name, b.name) < 0; });
    return spaces;
}

Workspace WorkspaceService::create(std::string_view name, bool isDefault) {
    const auto trimmed = Text::trim(name);
    return spaces_.insert({.name = std::string(trimmed.empty() ? "Space" : trimmed), .isDefault = isDefault});
}

Workspace WorkspaceService::defaultSpace() {
    for (auto& space : all()) {
        if (space.isDefault)
            return space;
    }
    return create("Personal", true);
}

} // namespace Harnwick
