#include "Programs/Harnwick/HarnwickApp.h"

#include "Platform/Storage/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

int HarnwickApp::run(int argc, char** argv) {
    return UI::Application::run("app.harnwick.Harnwick", "Harnwick", argc, argv,
                                {
                                    .started = [this] { start(); },
                                    .opened = [this](const std::vector<std::string>& arguments) { open(arguments); },
                                    .askedToQuit = [this] { quit(); },
                                });
}

void HarnwickApp::start() {
    const auto& settings = process_.emplace(UserDefaults::standard()).settings;
    appearance_ = applyAppearance([&settings] {
        return Appearance{.mode = settings.appearance.get(),
                          .accent = settings.accent.get(),
                          .background = settings.backgroundChoice.get(),
                          .reducesMotion = settings.reduceMotionOverride.get()};
    });
}

void HarnwickApp::open(const std::vector<std::string>& arguments) {
    auto url = arguments.empty() ? std::nullopt : URL::parse(arguments.back());
    if (windows_.empty()) {
        openWindow(std::move(url));
        return;
    }
    const auto active = std::ranges::find_if(windows_, [](const auto& entry) { return entry.second.isActive(); });
    (active != windows_.end() ? active : std::prev(windows_.end()))->second.present(std::move(url));
}

void HarnwickApp::openWindow(std::optional<URL> url) {
    const int number = ++lastWindowNumber_;
    const WindowActions actions{.newWindow = [this] { openWindow(std::nullopt); },
                                .quit = [this] { quit(); },
                                .close = [this, number] { closeWindow(number); }};
    windows_.try_emplace(number, *process_, actions, std::move(url));
}

void HarnwickApp::closeWindow(int number) {
    windows_.erase(number);
    if (windows_.empty())
        quit();
}

void HarnwickApp::quit() {
    // The request may come from a control of a window that is about to go.
    MainLoop::post([this] {
        windows_.clear();
        UI::Application::quit();
    });
}

} // namespace Harnwick
