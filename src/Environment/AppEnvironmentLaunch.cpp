#include "Core/Security/URLValidator.h"
#include "Core/Utilities/AppLaunch.h"
#include "Environment/AppEnvironment.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

using namespace std::chrono_literals;

/// The page that the assistant's self test reads.
constexpr std::string_view selfTestPage = "https://en.wikipedia.org/wiki/Web_browser";

/// How long a staged summary waits, after its delay, for the page that it reads to finish loading.
constexpr Duration pageLoadLimit = 60s;

/// Only what a tab may load; an address that would run script in the page is no address here.
std::optional<URL> launchAddress(std::string_view text) {
    auto url = URL::parse(text);
    return url && URLValidator::isAllowedNavigation(*url) ? url : std::nullopt;
}

std::optional<Path> exampleArticle() {
    const auto resources = Directories::resources();
    for (const auto& path : {resources / "Example/ExampleArticle.html", resources / "ExampleArticle.html"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    return std::nullopt;
}

} // namespace

void AppEnvironment::applyScreenshotLaunchIfNeeded() {
    const auto scene = AppLaunch::screenshotScene();
    if (!scene)
        return;
    settings.hasCompletedOnboarding.set(true);
    showOnboarding.set(*scene == "onboarding");
    showCrashRestoreBanner.set(false);
    showWhatsNew.set(false);

    if (*scene == "onboarding")
        return;
    if (*scene == "home") {
        if (!tabs.selectedTab()->isHome())
            tabs.newTab(false);
    } else if (*scene == "ask") {
        showAssistant.set(true);
        loadScreenshotPage();
    } else if (*scene == "private") {
        tabs.isPrivateWindow.set(true);
        tabs.newTab(true);
    } else if (*scene == "settings") {
        showSettings.set(true);
    } else if (*scene == "summary") {
        showAssistant.set(true);
        loadScreenshotPage();
        summarizeSelectedTabAfter(6s, true);
    } else if (*scene == "tabs") {
        const auto listed = AppLaunch::variable("HWKX_SCREENSHOT_TABS").value_or("");
        std::vector<URL> addresses;
        for (const auto piece : Text::split(listed, ",")) {
            if (auto url = piece.empty() ? std::nullopt : launchAddress(piece))
                addresses.push_back(std::move(*url));
        }
        for (const auto& url : addresses)
            tabs.newTab(false, url);
        if (addresses.empty())
            tabs.newTab(false);
        tabs.newTab(false);
        loadScreenshotPage();
        duoCompanion.set(DuoCompanion::tabs);
    } else {
        loadScreenshotPage();
    }
}

void AppEnvironment::applySelfTestLaunchIfNeeded() {
    if (!AppLaunch::selfTestAI())
        return;
    settings.hasCompletedOnboarding.set(true);
    showOnboarding.set(false);
    showCrashRestoreBanner.set(false);
    showWhatsNew.set(false);
    showAssistant.set(true);
    tabs.load(URL(selfTestPage));
    summarizeSelectedTabAfter(4s, false);
}

void AppEnvironment::summarizeSelectedTabAfter(Duration delay, bool startsChat) {
    tasks_.spawn([this, delay, startsChat]() -> Task<> {
        // A closed window ends the wait, and the summary with it.
        co_await sleepFor(delay);
        // A busy machine may not have the page yet; a summary of nothing would say nothing of it.
        co_await until(pageLoadLimit, [this] {
            const auto tab = tabs.selectedTab();
            return !tab || tab->isHome() || tab->showsResults() || (*tab->loadsStarted > 0 && !*tab->isLoading);
        });
        const auto tab = tabs.selectedTab();
        std::vector<SourcePage> pages;
        if (tab) {
            std::optional<PageContent> content;
            try {
                content = co_await tabs.extractContent(tab);
            } catch (const std::exception&) {
                // What was read before still serves.
            }
            if (!content)
                content = tab->extractedContent.get();
            if (content)
                pages.push_back({std::move(*content), tab->id});
        }
        const bool isPrivate = tab && (tab->isPrivate || *tabs.isPrivateWindow);
        if (startsChat)
            ai.assistant.resetSession(tab ? *tab->title : "Chat", tab ? tab->url.get() : std::optional<URL>(),
                                      isPrivate);
        ai.assistant.run(std::move(pages), isPrivate, PageAIAction::summarize);
    });
}

void AppEnvironment::loadScreenshotPage() {
    const auto url = AppLaunch::variable("HWKX_SCREENSHOT_URL");
    if (const auto address = url ? launchAddress(*url) : std::nullopt)
        tabs.load(*address);
    else
        loadExampleArticle();
}

void AppEnvironment::loadExampleArticle() {
    if (const auto path = exampleArticle())
        tabs.load(URL::fromFilePath(*path));
}

} // namespace Harnwick
