#include "Views/DesktopSearch/SpotlightIndexView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

Task<> reindex(AppEnvironment& env, Binding<std::string> message, Binding<bool> isBusy) {
    isBusy.set(true);
    try {
        const auto count = co_await env.backupAndSync.spotlight.reindexBookmarks();
        message.set(fmt::format("Indexed {}. History and Private Mode URLs are never sent to the desktop search.",
                                Text::counted(count, "bookmark", "bookmarks")));
    } catch (const std::exception& error) {
        message.set(error.what());
    }
    isBusy.set(false);
}

} // namespace

View SpotlightIndexView(AppEnvironment& env) {
    const auto message = makeState<std::string>();
    const auto isBusy = makeState<bool>();
    const auto start = [&env, message, isBusy] {
        if (!isBusy.get())
            env.backupAndSync.tasks.spawn(reindex(env, message, isBusy));
    };
    return Form("Desktop Search",
                {Section("", {FeatureStatusBanner("p6.spotlight")}),
                 Section("", {ButtonRow("Reindex bookmarks", start).enabled([isBusy] { return !isBusy.get(); }),
                              Value("Indexes history", SpotlightIndexService::indexesHistory ? "Yes" : "No")}),
                 Footnote(message, {.isSelectable = true}).margin(0, 12)});
}

} // namespace Harnwick
