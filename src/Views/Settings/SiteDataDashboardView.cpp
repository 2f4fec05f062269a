#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebsiteDataStore.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

View SiteDataDashboardView(AppEnvironment&) {
    const auto records = makeState<std::vector<WebsiteDataRecord>>();
    const auto error = makeState<std::string>();
    const auto isLoaded = makeState(false);
    const auto tasks = makeTasks();
    const auto clearAll = [=] {
        tasks->spawn([](Binding<std::vector<WebsiteDataRecord>> records, Binding<std::string> error) -> Task<> {
            const auto listed = records.get();
            try {
                const auto store = WebsiteDataStore::persistent();
                // Every site that has data is listed.
                store.sweepCacheAtNextStart();
                co_await store.removeRecords([&listed](const std::string& name) {
                    return std::ranges::count(listed, name, &WebsiteDataRecord::displayName) > 0;
                });
                records.set({});
                error.set("");
            } catch (const std::exception& failure) {
                error.set(failure.what());
            }
        }(records, error));
    };
    const auto row = [](const WebsiteDataRecord& record) {
        return Row(record.displayName, {.subtitle = Text::join(record.dataTypes, ", "), .lines = 1});
    };
    const auto list = List("Sites with data", [records] { return records.get(); }, row);
    return VStack(0, {ErrorText(error).margin(12, 18),
                      When([=] { return isLoaded.get() && records.get().empty(); },
                           [] {
                               return EmptyState(Symbol("internaldrive"), "No site data",
                                                 "Sites that keep cookies or storage on this device are listed here.");
                           }),
                      list.expand().visible([records] { return !records.get().empty(); })})
        .title("Site Data")
        .toolbar({}, {Button("Clear All", clearAll).style("destructive-action").enabled([records] {
                     return !records.get().empty();
                 })})
        .keep(tasks)
        .task([=]() -> Task<> {
            try {
                records.set(co_await WebsiteDataStore::persistent().records());
            } catch (const std::exception& failure) {
                error.set(failure.what());
            }
            isLoaded.set(true);
        });
}

} // namespace Harnwick
