#include "Views/Home/NewTabPage.h"

#include "Features/Library/StartPageFavoriteBuilder.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Base/OrEmpty.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/AddressBar/AddressBarView.h"
#include "Views/Home/Resources.h"
#include "Views/Shared/Appearance.h"
#include "Views/Voice/VoiceSearchButton.h"

#include <fmt/format.h>

#include <cmath>

namespace Harnwick {

using namespace UI;

namespace {

/// Enough bookmarks to find four sites among them, whatever else the user has bookmarked.
constexpr std::size_t bookmarkCandidates = 64;

std::string discColor(const URL& url) {
    // Hue from the host; saturation 0.42 and brightness 0.72.
    const double h = StartPageFavoriteBuilder::hue(url) * 6;
    const double value = 0.72;
    const double chroma = value * 0.42;
    const double x = chroma * (1 - std::abs(std::fmod(h, 2) - 1));
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h) % 6) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    const double m = value - chroma;
    const auto channel = [m](double c) { return static_cast<int>(std::lround((c + m) * 255)); };
    return fmt::format("background: rgb({}, {}, {});", channel(r), channel(g), channel(b));
}

template <typename Record>
std::vector<StartPageSite> sitesOf(const std::vector<Record>& records) {
    std::vector<StartPageSite> sites;
    for (const auto& record : records)
        if (const auto url = URL::parse(record.urlString))
            sites.push_back(
                {record.id, StartPageFavoriteBuilder::displayName(record.title, *url), *url, record.faviconData});
    return sites;
}

/// A site's title, which may be of any length, ends in an ellipsis where the tile is narrow; a name of this program's
/// own (`lines` 0) wraps instead, so that it is read whole.
View Tile(const std::string& name, View picture, LiveText title, Action action, int lines = 1) {
    return CustomButton(name,
                        VStack(8, {picture.align(Align::center, Align::center),
                                   Label(title, {.lines = lines, .isCentered = true}).style("tile-title")}),
                        std::move(action))
        .style("tile")
        .expandWidth();
}

View Shortcut(const std::string& name, Symbol symbol, const char* style, Live<bool> emphasized, Action action,
              LiveText spoken = {}) {
    const auto circle =
        Icon(symbol, 18).style(std::string("shortcut-circle ") + style).styleIf("emphasized", std::move(emphasized));
    auto tile = Tile(name, circle, name, std::move(action), 0);
    if (!spoken().empty())
        tile = tile.spokenAs(spoken);
    return tile;
}

View Favorites(AppEnvironment& env) {
    const auto slots = [&env] {
        const auto bookmarks = sitesOf(orEmpty([&env] { return env.bookmarks.bookmarks({}, bookmarkCandidates); }));
        const auto frequent = *env.tabs.isPrivateWindow
                                  ? std::vector<StartPageSite>()
                                  : sitesOf(orEmpty([&env] { return env.history.frequentlyVisited(8); }));
        return StartPageFavoriteBuilder::slots(bookmarks, frequent);
    };
    const auto showBookmarks = [&env] { env.showBookmarks.set(true); };
    const auto tiles = Dynamic([&env, slots, showBookmarks] {
        std::vector<View> views;
        for (const auto& slot : slots()) {
            if (const auto* site = std::get_if<StartPageSite>(&slot)) {
                const auto disc = Label(StartPageFavoriteBuilder::initial(*site), {.isCentered = true})
                                      .style("disc")
                                      .css(discColor(site->url));
                views.push_back(Tile(site->title, disc, site->title, [&env, url = site->url] { env.tabs.load(url); }));
            } else {
                const auto disc = Icon(Symbol("plus")).style("disc placeholder");
                views.push_back(Tile(tr("Add a favorite"), disc, tr("Add"), showBookmarks));
            }
        }
        const auto more = Icon(Symbol("square.grid.2x2.fill"), 18).style("disc more");
        views.push_back(Tile(tr("More favorites"), more, tr("More"), showBookmarks));
        return views;
    });
    const auto hint =
        Label(tr("Bookmark a site to pin it here."), {.isCentered = true}).style("favorites-hint").visible([slots] {
            return std::ranges::none_of(slots(),
                                        [](const auto& slot) { return std::holds_alternative<StartPageSite>(slot); });
        });
    return VStack(14, {HStack(6, {tiles}).style("favorites"), hint}).margin({8, 0, 0, 0});
}

View RecentlyClosed(AppEnvironment& env) {
    const auto closed = [&env] {
        auto all = orEmpty([&env] { return env.closedTabs.all(); });
        if (all.size() > 3)
            all.resize(3);
        return all;
    };
    const auto rows = Dynamic([&env, closed] {
        std::vector<View> views;
        for (const auto& record : closed())
            views.push_back(
                CustomButton(record.title,
                             HStack(8, {Icon(Symbol("arrow.uturn.backward"), 14), Label(record.title, {.lines = 1})}),
                             [&env, record] {
                                 try {
                                     env.closedTabs.restore(record, env.tabs);
                                 } catch (const std::exception&) {
                                     // Nothing changes on the page.
                                 }
                             })
                    .style("closed-tab")
                    .align(Align::start));
        return views;
    });
    return VStack(8, {Label(tr("Recently closed")).style("closed-heading").align(Align::start), VStack(4, {rows})})
        .margin({8, 0, 0, 0})
        .visible([&env, closed] { return !*env.tabs.isPrivateWindow && !closed().empty(); });
}

/// Three faint sparkles between the backdrop and the column, in the blue and violet of the brand.
View StartPageSparkles() {
    return Sparkles({{.x = 0.78, .y = 0.20, .size = 18, .opacity = 0.55},
                     {.x = 0.14, .y = 0.46, .size = 12, .opacity = 0.4},
                     {.x = 0.84, .y = 0.58, .size = 10, .opacity = 0.35}},
                    {0.45, 0.72, 1.0}, {0.62, 0.48, 1.0});
}

} // namespace

View NewTabPage(AppEnvironment& env) {
    useStyleSheet(Resources::Home_css());
    auto& tabs = env.tabs;
    const auto width = makeState(0);
    const auto searchFocused = makeState(false);
    const auto isPrivateSession = [&env] { return env.isBrowsingPrivately(); };

    const auto brand =
        VStack(14, {NimbrelMark(64).align(Align::center), Label("Veltrose").style("wordmark").align(Align::center),
                    Label(tr("Private Mode"))
                        .style("private-badge")
                        .spokenAs(tr("Private Mode. This does not hide your IP address or act as a VPN."))
                        .align(Align::center)
                        .visible(isPrivateSession)})
            .spokenAs([isPrivateSession] { return isPrivateSession() ? tr("Veltrose, Private Mode") : "Veltrose"; });

    const auto submit = [&env, searchFocused] {
        // A question goes to the assistant and stays in the field; anything else to the tabs.
        env.submitAddress(*env.addressText);
        searchFocused.set(false);
    };
    const bool isDuckDuckGo = env.settings.searchEngineID->starts_with("duckduckgo");
    const auto field = TextField(tr("Search or Enter URL"), Binding<std::string>(env.addressText),
                                 {.name = tr(isDuckDuckGo ? "DuckDuckGo search or enter URL" : "Search or enter URL"),
                                  .onSubmit = submit,
                                  .isLiteral = true,
                                  .shorterPlaceholders = {tr("Search or URL")}})
                           .style("bare")
                           .expandWidth()
                           .focused(searchFocused);
    const auto glyph = Icon(Symbol("magnifyingglass"), 14).style("engine-glyph");
    const auto voice = VoiceSearchButton(env, "start page", [searchFocused] { searchFocused.set(false); });
    const auto pill = HStack(10, {glyph.align(Align::center, Align::center), field, voice}).style("search-pill");

    const auto suggestions = [&env, searchFocused] {
        return searchFocused() ? env.suggestions.suggestions(*env.addressText) : std::vector<AddressSuggestion>();
    };
    const auto suggestionRows = Dynamic([&env, &tabs, suggestions, searchFocused] {
        std::vector<View> views;
        for (const auto& suggestion : suggestions())
            views.push_back(SuggestionRow(suggestion, [&env, &tabs, searchFocused, url = suggestion.url] {
                tabs.load(url);
                env.addressText.set(url.string());
                searchFocused.set(false);
            }));
        return views;
    });
    const auto panel = VStack(0, {suggestionRows})
                           .style("home-suggestions")
                           .spokenAs(tr("Local suggestions from history and bookmarks"))
                           .visible([suggestions] { return !suggestions().empty(); });

    const auto shortcuts =
        // Apart, so that names that fill their tiles in a narrow window do not run into one another.
        HStack(2,
               {
                   Shortcut(
                       tr("Private"), Symbol("eyeglasses"), "private", isPrivateSession,
                       [&env] { env.togglePrivateBrowsing(); },
                       [isPrivateSession] {
                           return tr(
                               isPrivateSession()
                                   ? "Exit Private Mode. Private Mode is not a VPN and does not hide your IP address."
                                   : "Private Mode. This is not a VPN and does not hide your IP address.");
                       }),
                   Shortcut(tr("Ask AI"), Symbol("sparkles"), "ask", false,
                            [&env] {
                                // What is typed next is the question, as after Ctrl+Shift+A.
                                env.startConversationIfNone();
                                env.focusAssistant.set(true);
                                env.showAssistant.set(true);
                            }),
                   Shortcut(tr("History"), Symbol("clock"), "history", false, [&env] { env.showHistory.set(true); }),
                   Shortcut(tr("Favorites"), Symbol("star.fill"), "favorites", false,
                            [&env] { env.showBookmarks.set(true); }),
                   Shortcut(tr("Tabs"), Symbol("square.on.square"), "tabs", false, [&env] { env.showTabs.set(true); }),
               })
            .margin({4, 0, 0, 0});

    const auto column = VStack(28, {brand, pill, panel, shortcuts, Favorites(env), RecentlyClosed(env), Spacer()})
                            .style("home-column")
                            .styleIf("spacious", [width] { return width() >= 720; })
                            .maximumWidth(640);
    return StartPageBackground(Overlay(StartPageSparkles().expand(), {Scroll(column).readsWidth(width, 320)}))
        .styleIf("dark", [] { return colorScheme() == ColorScheme::dark; })
        .identifier("start.page")
        .onAppear([field] {
            // Once whatever was closed to show the page has given the focus back.
            MainLoop::post([field] { field.focus(); });
        });
}

} // namespace Harnwick
