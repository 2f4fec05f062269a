#include "Programs/Harnwick/HarnwickApp.h"

#include "Core/Utilities/AppLog.h"
#include "Features/DesktopSearch/SpotlightIndexService.h"
#include "Platform/DesktopSearch/SearchProvider.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/File.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Presentation.h"
#include "Platform/Web/EngineProcesses.h"
#include "Platform/Web/WebProcessExtension.h"
#include "Platform/Web/WebsiteDataStore.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

namespace {

/// Where GIO finds the module that each process of the engine loads; see EngineProcesses.
std::filesystem::path engineModules() {
    return Directories::helpers() / "gio-modules";
}

} // namespace

int HarnwickApp::run(int argc, char** argv) {
    EngineProcesses::prepare(engineModules());
    // The build's own catalogs when it runs from the build, the installed ones otherwise.
    Localization::bindCatalogs(Directories::locales());
    return UI::Application::run("app.harnwick.Harnwick", "Harnwick", argc, argv,
                                {
                                    .started = [this] { start(); },
                                    .opened = [this](const std::vector<std::string>& arguments,
                                                     const std::filesystem::path& folder) { open(arguments, folder); },
                                    .askedToQuit = [this] { quit(); },
                                    .registeringOnBus = [this](auto* bus) { answerDesktopSearch(bus); },
                                });
}

void HarnwickApp::start() {
    // Before any view, so that no process of the engine can write behind it.
    WebsiteDataStore::sweepPendingCache();
    if (!EngineProcesses::hasModules(engineModules()))
        AppLog::launch.warning("The GIO module that registers the socket types in each process of the web engine is "
                               "missing from lib/harnwick/gio-modules: the engine's network process may stick as it "
                               "starts, and no page loads then");
    auto& settings = process_.emplace(UserDefaults::standard()).settings;
    const auto requestSettings = [&settings] {
        return WebProcessExtension::Settings{.signalsGlobalPrivacyControl = settings.signalGlobalPrivacyControl.get()};
    };
    WebProcessExtension::load(Directories::helpers() / "web-extension", requestSettings());
    requestSettings_ = effect([requestSettings] { WebProcessExtension::apply(requestSettings()); });
    // While the settings clear site data on leaving, the next start erases what sites keep in this run, however this
    // run ends: noted before any view can store a thing.
    siteDataNote_ =
        observe([&settings] { return settings.clearSiteDataOnExit.get(); },
                [](bool clears) {
                    try {
                        if (clears)
                            WebsiteDataStore::eraseDataAtNextStart();
                        else
                            WebsiteDataStore::keepDataAtNextStart();
                    } catch (const FileError&) {
                        AppLog::privacy.error(
                            clears ? "The next start could not be told to erase site data; quitting still clears it"
                                   : "The next start could not be told to keep site data");
                    }
                });
    appearance_ = applyAppearance([&settings] {
        return Appearance{.mode = settings.appearance.get(),
                          .accent = settings.accent.get(),
                          .background = settings.backgroundChoice.get(),
                          .reducesMotion = settings.reduceMotionOverride.get()};
    });
    // A change comes from a control, so the notice shows in that control's window, which shows what is kept.
    settingsFailure_ = process_->defaults.refusedChange.connect(
        [] { UI::showToast(std::string(SettingsStore::refusal), "settings"); });
}

void HarnwickApp::answerDesktopSearch(_GDBusConnection* bus) {
    const auto search = [](const std::vector<std::string>& terms) {
        return SpotlightIndexWriter::matching(SpotlightIndexWriter::read(SpotlightIndexWriter::defaultFile()), terms);
    };
    searchProvider_ = SearchProvider::exportOn(
        bus, {
                 .search = search,
                 .narrow =
                     [search](const std::vector<std::string>& earlier, const std::vector<std::string>& terms) {
                         auto found = search(terms);
                         std::erase_if(found,
                                       [&](const auto& id) { return std::ranges::find(earlier, id) == earlier.end(); });
                         return found;
                     },
                 .describe =
                     [](const std::vector<std::string>& ids) {
                         std::vector<SearchProvider::Result> results;
                         for (const auto& entry : SpotlightIndexWriter::read(SpotlightIndexWriter::defaultFile())) {
                             if (std::ranges::find(ids, entry.id) != ids.end())
                                 results.push_back({entry.id, entry.title.value_or(""), "Saved bookmark"});
                         }
                         return results;
                     },
                 // The bookmark is looked up in the store: the index holds no address.
                 .activate =
                     [this](const std::string& id) {
                         if (!process_)
                             return;
                         try {
                             const BookmarkStore bookmarks(*process_->container());
                             for (const auto& bookmark : bookmarks.bookmarks()) {
                                 if (SpotlightIndexService::itemID(bookmark) == id)
                                     return open({bookmark.urlString});
                             }
                         } catch (const std::exception&) {
                             AppLog::general.error("A desktop search result could not be opened");
                         }
                     },
                 .launchSearch = [this](const std::vector<std::string>&) { open({}); },
             });
}

void HarnwickApp::open(const std::vector<std::string>& arguments, const std::filesystem::path& folder) {
    std::vector<HandedAddress> addresses;
    for (const auto& argument : arguments) {
        if (!argument.empty())
            addresses.push_back(HandedAddress::read(argument, folder));
    }
    if (windows_.empty()) {
        openWindow(std::move(addresses));
        return;
    }
    const auto active = std::ranges::find_if(windows_, [](const auto& entry) { return entry.second.isActive(); });
    (active != windows_.end() ? active : std::prev(windows_.end()))->second.present(std::move(addresses));
}

void HarnwickApp::openWindow(std::vector<HandedAddress> addresses) {
    const int number = ++lastWindowNumber_;
    const WindowActions actions{.newWindow = [this] { openWindow(); },
                                .quit = [this] { quit(); },
                                .close = [this, number] { closeWindow(number); },
                                .phaseChanged = [this] { markWhetherInUse(); }};
    windows_.try_emplace(number, *process_, actions, std::move(addresses));
}

void HarnwickApp::closeWindow(int number) {
    if (windows_.size() == 1)
        return quit();
    windows_.at(number).saveSession();
    windows_.erase(number);
    markWhetherInUse();
}

void HarnwickApp::quit() {
    if (!std::exchange(isQuitting_, true))
        tasks_.spawn(finish());
}

/// There is no later chance: what a window does as it leaves the user's sight is done here for all of them.
Task<> HarnwickApp::finish() {
    for (auto& [number, window] : windows_)
        window.saveSession();
    const auto found = std::ranges::find_if(windows_, [](const auto& entry) { return entry.second.environment(); });
    if (found != windows_.end()) {
        try {
            co_await found->second.environment()->clearSiteDataIfNeeded();
        } catch (const std::exception&) {
            AppLog::privacy.error("Site data was not cleared on quitting; the next start erases it");
        }
    }
    if (process_)
        process_->crashRecovery.markCleanBackground();
    // The request may come from a control of a window that is about to go.
    MainLoop::post([this] {
        windows_.clear();
        UI::Application::quit();
    });
}

/// Any window in sight means the browser is in use, and an end now would be a crash.
void HarnwickApp::markWhetherInUse() {
    if (!process_ || isQuitting_ || windows_.empty())
        return;
    const bool isInUse = std::ranges::any_of(
        windows_, [](const auto& entry) { return entry.second.phase() != UI::ScenePhase::background; });
    if (isInUse)
        process_->crashRecovery.markActive();
    else
        process_->crashRecovery.markCleanBackground();
}

} // namespace Harnwick
