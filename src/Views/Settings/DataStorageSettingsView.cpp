#include "Core/Utilities/ByteCount.h"
#include "Environment/AppEnvironment.h"
#include "Features/SiteData/WebsiteDataEraser.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebsiteDataStore.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

/// Runs an erase and tells how it went, so that a failed one never looks finished.
struct Eraser {
    std::shared_ptr<TaskScope> tasks = makeTasks();
    Binding<std::string> message = makeState<std::string>();

    Action now(std::string done, std::function<void()> erase) const {
        return [=, message = message] {
            try {
                erase();
                message.set(done);
            } catch (const std::exception& error) {
                message.set(error.what());
            }
        };
    }

    Action later(std::string done, std::function<Task<>()> erase) const {
        return [=, tasks = tasks, message = message] {
            tasks->spawn([](std::function<Task<>()> erase, std::string done, Binding<std::string> message) -> Task<> {
                message.set("Deleting…");
                try {
                    co_await erase();
                    message.set(done);
                } catch (const std::exception& error) {
                    message.set(error.what());
                }
            }(erase, done, message));
        };
    }
};

/// The model manager keeps its failures as a warning; here they are the button's outcome.
Task<> removeModels(ModelManager& models) {
    if (const auto kept = co_await models.removeAll())
        throw std::runtime_error("Not every model was deleted. " + *kept);
}

} // namespace

View DataStorageSettingsView(AppEnvironment& env) {
    // What another program put in the models folder or took from it counts too.
    env.ai.modelManager.downloader.refresh();
    constexpr auto downloadsCleared = "The list of downloads was cleared. The files stay in their folder.";
    const Eraser eraser;
    const auto deleteAll =
        eraser.later("Everything on this device was deleted.", [&env] { return env.deleteAllLocalData(); });
    const auto confirmAll = [deleteAll] {
        showAlert({.title = "Delete everything on this device?",
                   .message = "This cannot be undone. Cloud accounts and websites are not notified.",
                   .buttons = {{.title = "Cancel", .role = AlertButton::Role::cancel},
                               {.title = "Delete All", .action = deleteAll, .role = AlertButton::Role::destructive}}});
    };
    const auto websiteData = [](WebsiteDataStore::Data data) {
        return [data] {
            const auto store = WebsiteDataStore::persistent();
            return data == WebsiteDataStore::Data::all ? WebsiteDataEraser::eraseAll(store) : store.removeAll(data);
        };
    };
    return Form("Data & Storage",
                {Section("Usage",
                         {Value("Models", [&env] { return ByteCount::string(env.ai.modelManager.storageBytes()); }),
                          Value("Downloads", [&env] { return ByteCount::string(env.downloads.totalSize()); })}),
                 Section(
                     "Delete",
                     {ButtonRow("History", eraser.now("History deleted.", [&env] { env.history.clearAll(); }),
                                Symbol("clock")),
                      ButtonRow("Clear Cookies",
                                eraser.later("Cookies deleted.", websiteData(WebsiteDataStore::Data::cookies)),
                                Symbol("cylinder.split.1x2")),
                      ButtonRow("Cookies & website data",
                                eraser.later("Website data deleted.", websiteData(WebsiteDataStore::Data::all)),
                                Symbol("externaldrive.badge.xmark")),
                      ButtonRow("AI conversations",
                                eraser.now("AI conversations deleted.", [&env] { env.ai.conversations.clearAll(); })),
                      ButtonRow("AI memory", eraser.now("AI memory deleted.", [&env] { env.ai.memory.clearAll(); })),
                      ButtonRow("Embeddings", eraser.now("Embeddings deleted.", [&env] { env.ai.vectors.clearAll(); })),
                      ButtonRow("Downloads", eraser.now(downloadsCleared, [&env] { env.downloads.clearAll(); })),
                      ButtonRow("Models",
                                eraser.later("Models deleted.", [&env] { return removeModels(env.ai.modelManager); }))
                          .enabled([&env] { return !env.ai.modelManager.downloader.isRemoving(); }),
                      ButtonRow("Research projects",
                                eraser.now("Research projects deleted.", [&env] { env.researchEngine.clearAll(); })),
                      ButtonRow("Saved pages",
                                eraser.now("Saved pages deleted.", [&env] { env.organisation.savedPages.clearAll(); })),
                      ButtonRow("Delete All Local Data", confirmAll).style("destructive")},
                     eraser.message),
                 Footnote("History: visited sites. Cookies: site login and preferences. AI conversations: chats. "
                          "Memory: items you saved. Embeddings: semantic index. Downloads: the list of downloaded "
                          "files; the files stay in their folder. Models: GGUF files. Research: projects you created. "
                          "Saved pages: pages kept to read later. Delete All also removes bookmarks, notes, site "
                          "permissions, the network log and saved tabs.")})
        .keep(eraser.tasks);
}

} // namespace Harnwick
