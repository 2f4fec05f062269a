#include "Views/AddressBar/AddressBarView.h"

#include "Features/AddressBar/AddressBarIntentClassifier.h"
#include "Features/AddressBar/AddressChoice.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebView.h"
#include "Views/AddressBar/Resources.h"

namespace Harnwick {

using namespace UI;

namespace {

bool isPlainHTTP(const BrowserTab* tab) {
    const auto& url = tab ? tab->url.get() : std::nullopt;
    return url && Text::lowercasedASCII(url->scheme()) == "http";
}

View SecurityIndicator(AppEnvironment& env) {
    auto& tabs = env.tabs;
    const auto warning = HStack(4, {Icon(Symbol("exclamationmark.triangle"), 14), Label("Not secure")})
                             .style("caption not-secure")
                             .spokenAs("Unencrypted connection. Do not enter payment details.")
                             .visible([&tabs] { return isPlainHTTP(tabs.selectedTab().get()); });
    const auto globe = Icon([&tabs] { return *tabs.isPrivateWindow ? Symbol("eyeglasses") : Symbol("globe"); }, 16)
                           .styleIf("private-tint", [&tabs] { return *tabs.isPrivateWindow; })
                           .styleIf("dim-label", [&tabs] { return !*tabs.isPrivateWindow; })
                           .visible([&tabs] { return !isPlainHTTP(tabs.selectedTab().get()); });
    return HStack(0, {warning, globe});
}

void submit(AppEnvironment& env) {
    const auto text = *env.addressText;
    // Until the assistant has its place in the window, a question is searched, as it always was here.
    const bool isQuestion = std::holds_alternative<Intent::AIQuery>(AddressBarIntentClassifier::classify(text));
    env.tabs.submitAddress(text, isQuestion);
    env.addressBarFocused.set(false);
}

} // namespace

View AddressBarView(AppEnvironment& env) {
    useStyleSheet(Resources::AddressBar_css());
    auto& tabs = env.tabs;
    const auto hasFocus = makeState(false);
    const auto field = TextField("Search, URL, or ask AI", Binding<std::string>(env.addressText),
                                 {.name = "Address or search",
                                  .onSubmit = [&env] { submit(env); },
                                  .isLiteral = true,
                                  .selectsAllOnClick = true})
                           .style("bare")
                           .expandWidth()
                           .focused({[hasFocus] { return hasFocus(); },
                                     [hasFocus, &env](bool focused) {
                                         hasFocus.set(focused);
                                         env.addressBarFocused.set(focused);
                                     }})
                           .onKey([&env](const KeyPress& key) {
                               if (key.name != "escape" || !*env.addressBarFocused)
                                   return false;
                               env.addressBarFocused.set(false);
                               return true;
                           });
    const auto stop = IconButton("Stop loading", Symbol("xmark"), [&tabs] {
                          if (const auto tab = tabs.selectedTab())
                              if (auto* view = tabs.view(*tab))
                                  view->stopLoading();
                      }).visible([&tabs] { return tabs.selectedTab() && *tabs.selectedTab()->isLoading; });
    const auto capsule =
        HStack(8, {SecurityIndicator(env), field, stop}).style("field address-capsule").styleIf("private", [&tabs] {
            return *tabs.isPrivateWindow;
        });
    const auto commands = IconButton("Commands", Symbol("command"), [&env] { env.showCommandPalette.set(true); });
    return HStack(6, {capsule.expandWidth(), commands})
        .spokenAs([&tabs] { return *tabs.isPrivateWindow ? "Private address bar" : "Address bar"; })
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
                                     Label(suggestion.source).style("source")});
    return CustomButton(suggestion.title, content, std::move(choose)).style("suggestion").refusesFocus();
}

View AddressSuggestionList(AppEnvironment& env) {
    useStyleSheet(Resources::AddressBar_css());
    auto& tabs = env.tabs;
    const auto choices = [&env] {
        // Asking the assistant waits for its place in the window.
        auto rows = AddressChoice::rows(*env.addressText);
        std::erase_if(rows, [](const AddressChoice& row) { return row.kind == AddressChoice::Kind::ask; });
        return rows;
    };
    const auto local = [&env] { return env.suggestions.suggestions(*env.addressText); };
    const auto choiceRow = [&env, &tabs](const AddressChoice& choice) {
        const auto lines =
            VStack(2, {Label(choice.title, {.lines = 1}), Footnote([&env] { return *env.addressText; }, {.lines = 1})});
        const auto content = HStack(12, {Icon(Symbol("magnifyingglass")).style("dim-label"), lines.expandWidth(),
                                         Label("Web").style("source")});
        return CustomButton(choice.title, content,
                            [&env, &tabs] {
                                const auto text = *env.addressText;
                                env.addressBarFocused.set(false);
                                tabs.submitAddress(text, true);
                            })
            .style("suggestion")
            .identifier("address.search")
            .refusesFocus();
    };
    const auto rows = Dynamic([=, &env, &tabs] {
        std::vector<View> views;
        if (!*env.addressBarFocused)
            return views;
        for (const auto& choice : choices())
            views.push_back(choiceRow(choice));
        for (const auto& suggestion : local())
            views.push_back(SuggestionRow(suggestion, [&env, &tabs, url = suggestion.url] {
                tabs.load(url);
                env.addressText.set(url.string());
                env.addressBarFocused.set(false);
            }));
        return views;
    });
    return VStack(0, {rows})
        .style("suggestion-list")
        .spokenAs("Local suggestions from history and bookmarks")
        .visible([=, &env] { return *env.addressBarFocused && (!choices().empty() || !local().empty()); });
}

} // namespace Harnwick
