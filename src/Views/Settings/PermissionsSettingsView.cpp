#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

using Field = PermissionChoice PermissionRecord::*;

/// Shows what the store holds: after a failed save the picker returns to it and the error is shown.
View DecisionPicker(PermissionManager& permissions, const UUID& id, const std::string& title, Field field,
                    Binding<std::string> error) {
    const auto stored = [&permissions, id]() -> std::optional<PermissionRecord> {
        for (auto& record : permissions.all()) {
            if (record.id == id)
                return record;
        }
        return std::nullopt;
    };
    const Binding<PermissionChoice> decision{
        [=] {
            const auto record = stored();
            return record ? (*record).*field : PermissionChoice::ask;
        },
        [=, &permissions](PermissionChoice choice) {
            const auto record = stored();
            if (!record)
                return;
            try {
                permissions.update(*record, [&](PermissionRecord& current) { current.*field = choice; });
                error.set("");
            } catch (const std::exception& failure) {
                error.set(failure.what());
            }
        }};
    return Picker(title, choicesOf(decision));
}

View SiteSection(PermissionManager& permissions, const PermissionRecord& record) {
    const auto error = makeState<std::string>();
    return Section(record.host,
                   {DecisionPicker(permissions, record.id, "Camera", &PermissionRecord::camera, error),
                    DecisionPicker(permissions, record.id, "Microphone", &PermissionRecord::microphone, error),
                    DecisionPicker(permissions, record.id, "Location", &PermissionRecord::location, error),
                    DecisionPicker(permissions, record.id, "AI read", &PermissionRecord::aiRead, error),
                    DecisionPicker(permissions, record.id, "AI interact", &PermissionRecord::aiInteract, error)},
                   error);
}

} // namespace

View PermissionsSettingsView(AppEnvironment& env) {
    auto& permissions = env.permissions;
    const auto ids = [&permissions] {
        return mapped(permissions.all(),
                      [](const PermissionRecord& record) { return std::pair(record.id, record.host); });
    };
    const auto sections = ForEach(ids, [&permissions](const std::pair<UUID, std::string>& site) {
        return SiteSection(permissions, PermissionRecord{.id = site.first, .host = site.second});
    });
    return Form("Permissions", {When([ids] { return ids().empty(); },
                                     [] {
                                         return EmptyState(Symbol("switch.2"), "No site permissions",
                                                           "Site permission choices appear here after a site asks for "
                                                           "camera, microphone, location, or AI access.");
                                     }),
                                sections});
}

} // namespace Harnwick
