#include "Environment/AppEnvironment.h"
#include "Platform/Text/Calendar.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View NetworkLogView(AppEnvironment& env) {
    auto& log = env.networkLog;
    const auto error = makeState<std::string>();
    const auto clear = [&log, error] {
        try {
            log.clear();
            error.set("");
        } catch (const std::exception& failure) {
            error.set(failure.what());
        }
    };
    const auto row = [](const NetworkEvent& event) {
        return Row(event.destination, {.subtitle = fmt::format("{} · {}\n{}", event.reason, event.dataCategory,
                                                               Calendar::format(event.createdAt, "yMdjm")),
                                       .lines = 2});
    };
    return VStack(0, {Footnote("App-initiated requests recorded by Veltrose. This is not a packet capture and "
                               "does not include every website request, redirect, or system connection. Entries "
                               "describe attempts, not proof of delivery.")
                          .margin(12, 18),
                      ErrorText(error).margin(0, 18),
                      List(
                          "Network log", [&log] { return log.recent(); }, row)
                          .expand()})
        .title("Network")
        .toolbar({}, {Button("Clear", clear)});
}

} // namespace Harnwick
