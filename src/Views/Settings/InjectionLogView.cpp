#include "Environment/AppEnvironment.h"
#include "Platform/Text/Calendar.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View InjectionLogView(AppEnvironment& env) {
    auto& log = env.ai.injectionLog;
    const auto events = [&log] {
        try {
            return log.recent(50);
        } catch (const DatabaseError&) {
            return std::vector<AgentAuditEvent>();
        }
    };
    const auto row = [](const AgentAuditEvent& event) {
        return Row(event.detail, {.subtitle = Calendar::format(event.createdAt, "yMdjm"), .lines = 3});
    };
    return Form("Blocked instructions",
                {When([events] { return events().empty(); },
                      [] {
                          return EmptyState(Symbol("shield"), "Nothing blocked",
                                            "No instruction-like webpage text has been logged yet. Suspicious "
                                            "patterns are ignored and recorded here.");
                      }),
                 Section("", {ForEach(events, row)})});
}

} // namespace Harnwick
