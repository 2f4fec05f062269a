#include "Platform/UI/Application.h"
#include "Platform/UI/Window.h"
#include "Views/Share/ShareViewController.h"

#include <memory>

using namespace Harnwick;

/// Takes the pages given on the command line, as "Open With" and other programs hand them over, into the browser's
/// share inbox. Each start is a program of its own: the browser's single instance would take its arguments.
int main(int argc, char** argv) {
    int status = 1;
    std::unique_ptr<ShareViewController> controller;
    std::unique_ptr<UI::Window> window;
    Subscription appearance;
    const auto finish = [&](int result) {
        status = result;
        UI::Application::quit();
    };
    const auto opened = [&](const std::vector<std::string>& arguments, const std::filesystem::path&) {
        if (window)
            return window->present();
        controller = std::make_unique<ShareViewController>(arguments, finish);
        window = std::make_unique<UI::Window>(UI::Size{360, 360}, UI::Size{300, 340}, [&] { finish(1); });
        window->setTitle("Share into Harnwick");
        window->setContent(controller->view());
        window->present();
    };
    const int ran =
        UI::Application::run("app.harnwick.Harnwick.Share", "Share into Harnwick", argc, argv,
                             {.started = [&] { appearance = ShareViewController::followBrowserAppearance(); },
                              .opened = opened,
                              .askedToQuit = [&] { finish(1); }},
                             UI::Application::Instances::each);
    window.reset();
    appearance = {};
    return ran != 0 ? ran : status;
}
