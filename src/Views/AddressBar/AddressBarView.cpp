#include "Views/AddressBar/AddressBarView.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/AddressBar/AddressChoice.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/SearchEngines/BraveSuggestClient.h"
#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebView.h"
#include "Views/AddressBar/Resources.h"
#include "Views/Assistant/PrivacyIndicatorView.h"
#include "Views/Voice/VoiceSearchButton.h"

namespace Harnwick {

using namespace UI;

namespace {

bool isPlainHTTP(const BrowserTab* tab) {
    const auto& url = tab ? tab->url.get() : std::nullopt;
    return url && Text::lowercasedASCII(url->scheme()) == "http";
}

View SecurityIndicator(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto warning = HStack(4, {Icon(Symbol("exclamationmark.triangle"), 14), Label(tr("Not secure"))})
                             .style("caption not-secure")
                             .spokenAs(tr("Unencrypted connection. Do not enter payment details."))
                             .visible([&tabs] { return isPlainHTTP(tabs.selectedTab().get()); });
    const auto globe = Icon([&tabs] { return *tabs.isPrivateWindow ? Symbol("eyeglasses") : Symbol("globe"); }, 16)
                           .styleIf("private-tint", [&tabs] { return *tabs.isPrivateWindow; })
                           .styleIf("dim-label", [&tabs] { return !*tabs.isPrivateWindow; })
                           .visible([&tabs] { return !isPlainHTTP(tabs.selectedTab().get()); });
    return HStack(0, {warning, globe});
}

/// What the field shows for a tab: the query of a results page, else the address.
std::string shownAddress(const BrowserTab& tab) {
    const auto& url = *tab.url;
    return url ? VeltroseSearchURL::query(*url).value_or(url->forDisplay()) : "";
}

/// An address's host, which is what tells the site; the start of any other text.
UI::TextSpan hostSpan(std::string_view text) {
    const auto url = URL::parse(text);
    const auto scheme = text.find("://");
    if (!url || !url->isWeb() || scheme == std::string_view::npos)
        return {};
    const auto start = scheme + 3;
    return {.start = start, .end = std::min(text.find_first_of("/?#", start), text.size())};
}

/// A question stays in the field while the assistant answers it, until the tab's address changes.
void submit(AppEnvironment& env) {
    const bool isQuestion = env.submitAddress(*env.addressText);
    env.addressBarFocused.set(false);
    // The keys go to the page that the address opens. One that is yet to be made takes them as it appears.
    if (auto* page = isQuestion ? nullptr : env.tabs.view(*env.tabs.selectedTab()))
        page->focus();
}

void ask(AppEnvironment& env) {
    const auto question = *env.addressText;
    env.addressBarFocused.set(false);
    env.showAssistant.set(true);
    env.askAssistant(question);
}

/// Escape first closes the suggestions and keeps the text; once they are closed it gives back the page's address.
bool escape(AppEnvironment& env) {
    if (*env.addressBarFocused) {
        env.addressBarFocused.set(false);
        return true;
    }
    const auto address = shownAddress(*env.tabs.selectedTab());
    if (*env.addressText == address)
        return false;
    env.addressText.set(address);
    return true;
}

constexpr std::size_t remoteLimit = 5;

/// When the last suggestion request went into the transparency log: one entry a minute, for every window.
Date lastSuggestLog = Date::fromUnixTime(0);

bool remoteSuggestionsEnabled(AppEnvironment& env) {
    const auto& text = *env.addressText;
    const auto tab = env.tabs.selectedTab();
    return *env.settings.searchEngineID == "veltrose" && *env.settings.braveSearchSuggestions &&
           *env.addressBarFocused && !*env.tabs.isPrivateWindow && !(tab && tab->isPrivate) &&
           !std::holds_alternative<Intent::Navigate>(AddressBarIntentClassifier::classify(text)) &&
           BraveSuggestClient::permitsTypeahead(text);
}

/// Completions from the search service, for those who asked for them, once the user pauses.
Task<> refreshRemote(AppEnvironment& env, Observable<std::vector<BraveSuggestClient::Suggestion>>& remote) {
    if (!remoteSuggestionsEnabled(env)) {
        remote.set({});
        co_return;
    }
    const auto typed = *env.addressText;
    co_await sleepFor(250ms);
    if (!remoteSuggestionsEnabled(env) || *env.addressText != typed)
        co_return;
    if (Date::now() - lastSuggestLog > 60s) {
        lastSuggestLog = Date::now();
        env.networkLog.record({.destination = std::string(BraveSuggestClient::host),
                               .reason = "Veltrose Search suggestions (typed text, opt-in)",
                               .dataCategory = "address bar text"});
    }
    std::vector<BraveSuggestClient::Suggestion> found;
    try {
        static constexpr auto session = PrivateHTTP::fixedEndpointSession();
        const auto response = co_await session.fetch(BraveSuggestClient::request(Text::trim(typed)));
        found = BraveSuggestClient::parse(response.body);
    } catch (const std::exception&) {
        // No completions for this text.
    }
    if (!remoteSuggestionsEnabled(env) || *env.addressText != typed)
        co_return;
    if (found.size() > remoteLimit)
        found.resize(remoteLimit);
    remote.set(std::move(found));
}

View RemoteRow(AppEnvironment& env, const BraveSuggestClient::Suggestion& suggestion) {
    const auto lines = VStack(2, {Label(suggestion.name.value_or(suggestion.query), {.lines = 1}),
                                  Footnote(suggestion.description.value_or(""), {.lines = 1})});
    const auto icon =
        Icon(suggestion.isEntity ? Symbol("person.text.rectangle") : Symbol("magnifyingglass")).style("dim-label");
    const auto content = HStack(12, {icon, lines.expandWidth(), Label("Brave").style("source")});
    return CustomButton(suggestion.name.value_or(suggestion.query), content,
                        [&env, query = suggestion.query] {
                            env.addressBarFocused.set(false);
                            env.tabs.submitAddress(query, true);
                        })
        .style("suggestion")
        .refusesFocus();
}

/// What the shield button says of the tab: whether blocking is on, and the tracker navigations that it noticed.
std::string shieldLabel(const BrowserTab& tab, bool blockAds, bool blockTrackers) {
    return tr(Plural{"Shield, {}, {}. {} known ad or tracker navigation observed. This is not a count of blocked "
                     "requests.",
                     "Shield, {}, {}. {} known ad or tracker navigations observed. This is not a count of blocked "
                     "requests.",
                     *tab.trackerHits},
              tr(blockAds ? "ads on" : "ads off"), tr(blockTrackers ? "trackers on" : "trackers off"),
              *tab.trackerHits);
}

/// Opens the protection panel of the page. A start page has nothing to protect, and no button.
View ShieldButton(AppEnvironment& env) {
    auto& tabs = env.tabs;
    auto& settings = env.settings;
    const auto isOn = [&settings] { return *settings.blockAds || *settings.blockTrackers; };
    const auto hits = [&tabs] { return *tabs.selectedTab()->trackerHits; };
    const auto icon = Icon([isOn] { return isOn() ? Symbol("checkmark.shield.fill") : Symbol("shield.slash"); }, 14)
                          .styleIf("shield-on", isOn)
                          .styleIf("shield-off", [isOn] { return !isOn(); });
    const auto hasHits = [hits] { return hits() > 0; };
    const auto count = Label([hits] { return std::to_string(hits()); }, {.lines = 1}).style("shield-count");
    const auto name = [&tabs, &settings] {
        return shieldLabel(*tabs.selectedTab(), *settings.blockAds, *settings.blockTrackers);
    };
    return CustomButton(name, HStack(3, {icon, count.visible(hasHits)}), [&env] { env.showTrackerShield.set(true); })
        .style("shield-button")
        .tooltip(name)
        .visible([&tabs] { return !tabs.selectedTab()->isHome(); });
}

} // namespace

View AddressBarView(AppEnvironment& env) {
    useStyleSheet(Resources::AddressBar_css());
    auto& tabs = env.tabs;
    const auto hasFocus = makeState(false);
    const auto field = TextField(tr("Search, URL, or ask AI"), Binding<std::string>(env.addressText),
                                 {.name = tr("Address or search"),
                                  .onSubmit = [&env] { submit(env); },
                                  .isLiteral = true,
                                  .selectsAllOnClick = true,
                                  .restsAt = hostSpan,
                                  // A narrow window with large text has room for a word.
                                  .shorterPlaceholders = {tr("Search or URL"), tr("Search")}})
                           .style("bare")
                           .expandWidth()
                           .focused({[hasFocus] { return hasFocus(); },
                                     [hasFocus, &env](bool focused) {
                                         hasFocus.set(focused);
                                         env.addressBarFocused.set(focused);
                                     }})
                           .onKey([&env](const KeyPress& key) { return key.name == "escape" && escape(env); });
    const auto stop = IconButton(tr("Stop loading"), Symbol("xmark"), [&tabs] {
                          if (const auto tab = tabs.selectedTab())
                              if (auto* view = tabs.view(*tab))
                                  view->stopLoading();
                      }).visible([&tabs] { return tabs.selectedTab() && *tabs.selectedTab()->isLoading; });
    const auto voice = VoiceSearchButton(env, "address bar", [&env] { env.addressBarFocused.set(false); });
    const auto capsule = HStack(8, {SecurityIndicator(env), field, voice, ShieldButton(env), stop})
                             .style("field address-capsule")
                             .styleIf("private", [&tabs] { return *tabs.isPrivateWindow; });
    // Where the answers would come from is in sight at every width. A narrow window leaves the chip room: it opens
    // the assistant from its toolbar at the foot, and the palette from its menu and keys.
    const auto isRegular = [&env] { return !*env.isCompact; };
    const auto commands =
        IconButton(tr("Commands"), Symbol("command"), [&env] { env.showCommandPalette.set(true); }).visible(isRegular);
    const auto askAI = IconToggle(tr("Ask AI"), Symbol("sparkles"), env.showAssistant).visible(isRegular);
    // The open panel shows the chip whole beside the page, and the field needs the room more.
    const auto chip = PrivacyIndicatorView(env, true).visible([&env] { return !*env.showAssistant; });
    return HStack(6, {capsule.expandWidth(), chip, askAI, commands})
        .spokenAs([&tabs] { return tr(*tabs.isPrivateWindow ? "Private address bar" : "Address bar"); })
        .keep(observe([&env] { return *env.focusAddressBar; },
                      [&env, field](bool requested) {
                          if (!requested)
                              return;
                          selectAll(field);
                          env.focusAddressBar.set(false);
                      }));
}

View SuggestionRow(const AddressSuggestion& suggestion, Action choose) {
    const bool isBookmark = suggestion.source == "Bookmark";
    const auto& url = suggestion.url;
    const auto lines = VStack(2, {Label(suggestion.title, {.lines = 1}),
                                  Footnote(url.host().empty() ? url.string() : url.host(), {.lines = 1})});
    const auto content = HStack(12, {Icon(isBookmark ? Symbol("star.fill") : Symbol("clock")), lines.expandWidth(),
                                     Label(tr(suggestion.source)).style("source")});
    return CustomButton(suggestion.title, content, std::move(choose)).style("suggestion").refusesFocus();
}

View AddressSuggestionList(AppEnvironment& env) {
    useStyleSheet(Resources::AddressBar_css());
    auto& tabs = env.tabs;
    const auto choices = [&env] { return AddressChoice::rows(*env.addressText); };
    // The rows and the list's visibility both ask, and the stores are searched once a keystroke.
    const auto found = std::make_shared<std::optional<std::pair<std::string, std::vector<AddressSuggestion>>>>();
    const auto local = [&env, found]() -> const std::vector<AddressSuggestion>& {
        const auto& text = *env.addressText;
        if (!*env.addressBarFocused)
            found->reset();
        else if (!*found || (*found)->first != text)
            *found = std::pair(text, env.suggestions.suggestions(text));
        static const std::vector<AddressSuggestion> none;
        return *found ? (*found)->second : none;
    };
    const auto choiceRow = [&env, &tabs](const AddressChoice& choice) {
        const bool asks = choice.kind == AddressChoice::Kind::ask;
        const auto lines = VStack(
            2, {Label(tr(choice.title), {.lines = 1}), Footnote([&env] { return *env.addressText; }, {.lines = 1})});
        // An answer is asked for where the assistant's route stands now.
        const auto badge = asks ? Label([&env] { return tr(titleOf(*env.ai.llm.activeLocation)); }) : Label(tr("Web"));
        const auto content = HStack(
            12, {Icon(asks ? Symbol("sparkles") : Symbol("magnifyingglass")).style(asks ? "ask-icon" : "dim-label"),
                 lines.expandWidth(), badge.style("source")});
        const auto run = [&env, &tabs, asks] {
            if (asks)
                return ask(env);
            const auto text = *env.addressText;
            env.addressBarFocused.set(false);
            tabs.submitAddress(text, true);
        };
        return CustomButton(tr(choice.title), content, run)
            .style("suggestion")
            .identifier(asks ? "address.askAI" : "address.search")
            .refusesFocus();
    };
    const auto remote = std::make_shared<Observable<std::vector<BraveSuggestClient::Suggestion>>>();
    const auto tasks = makeTasks();
    // Keyed by the text and the permission, so that a keystroke, or a change of either, supersedes a refresh.
    const auto refreshKey = [&env]() -> std::optional<std::string> {
        if (!*env.addressBarFocused)
            return std::nullopt;
        return *env.addressText + (remoteSuggestionsEnabled(env) ? "|on" : "|off");
    };
    const auto refresh = [&env, remote, tasks](const std::optional<std::string>& key) {
        if (key)
            tasks->replace([&env, remote]() -> Task<> { co_await refreshRemote(env, *remote); });
        else
            tasks->cancel();
    };
    using Entry = std::variant<BraveSuggestClient::Suggestion, AddressChoice, AddressSuggestion>;
    const auto entries = [=, &env] {
        std::vector<Entry> entries;
        if (!*env.addressBarFocused)
            return entries;
        std::ranges::copy(remote->get(), std::back_inserter(entries));
        std::ranges::copy(choices(), std::back_inserter(entries));
        std::ranges::copy(local(), std::back_inserter(entries));
        return entries;
    };
    // A row that stays from one keystroke to the next keeps its widgets.
    const auto rows = ForEach(entries, [=, &env, &tabs](const Entry& entry) {
        return std::visit(
            Overloaded{
                [&](const BraveSuggestClient::Suggestion& suggestion) { return RemoteRow(env, suggestion); },
                [&](const AddressChoice& choice) { return choiceRow(choice); },
                [&](const AddressSuggestion& suggestion) {
                    return SuggestionRow(suggestion, [&env, &tabs, url = suggestion.url] {
                        tabs.load(url);
                        env.addressText.set(url.string());
                        env.addressBarFocused.set(false);
                    });
                },
            },
            entry);
    });
    return VStack(0, {rows})
        .style("suggestion-list")
        .spokenAs(tr("Local suggestions from history and bookmarks"))
        .visible([=, &env] {
            return *env.addressBarFocused && (!remote->get().empty() || !choices().empty() || !local().empty());
        })
        .keep(observe(refreshKey, refresh))
        .keep(tasks);
}

} // namespace Harnwick
