#include "Views/Search/VeltroseSearchSettingsView.h"

#include "Core/Settings/SettingsStore.h"
#include "Features/Search/SearchPreferences.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Search/VeltroseSearchResultRow.h"

namespace Harnwick {

using namespace UI;

namespace {

View RemoveButton(const std::string& name, Action remove) {
    return IconButton(name, Symbol("trash"), std::move(remove)).align(Align::end, Align::center);
}

Task<> storeKey(CachedSecret& secret, std::string text, Binding<std::string> message) {
    try {
        co_await secret.store(text);
        message.set(Text::isBlank(text) ? "Key removed." : "Key stored in the keyring.");
    } catch (const std::exception& error) {
        message.set(error.what());
    }
}

View IndexSection(SettingsStore& settings, CachedSecret& secret, std::function<void(URL)> openLink) {
    const auto key = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto tasks = makeTasks();
    const auto store = [=, &secret] { tasks->spawn(storeKey(secret, key.get(), message)); };
    const auto remove = [=] {
        key.set("");
        store();
    };
    return Section(
               "Index",
               {FieldRow("Brave Search API key", key, {.isSecret = true, .isLiteral = true}),
                HStack(8, {Button("Store key", store), Button("Remove key", remove).style("destructive-action"),
                           Footnote(message)}),
                Toggle("Use Brave Search API when a key is stored", settings.braveSearchAPIEnabled),
                ButtonRow("Get a key at brave.com/search/api",
                          [=] { openLink(URL("https://brave.com/search/api/")); })},
               "With a key, web results come from Brave Search's independent index and Brave bills your own account "
               "(about $5 per 1,000 searches after the monthly credit, October 2026). Without a key, or in private "
               "tabs, results come from DuckDuckGo fetched by this browser. Only the query and your key are sent; "
               "lenses and your own pages stay on this device. AI answers use your selected model; choosing a network "
               "or cloud model sends the query and evidence to that provider.")
        .task([key, &secret]() -> Task<> { key.set((co_await secret.load()).value_or("")); });
}

View RegionSection(SettingsStore& settings) {
    const auto ids = mapped(SearchRegion::all(), [](const SearchRegion& region) { return std::string(region.id); });
    const auto name = [](const std::string& id) { return SearchRegion::region(id).name; };
    return Section(
        "Region", {Picker("Results from", choicesOf(Binding<std::string>(settings.searchRegion), ids, name))},
        "Where results come from, separate from the app's language. Automatic lets Brave or DuckDuckGo decide "
        "from your connection.");
}

View SearchLensEditorView(SearchLensStore& lenses) {
    const auto name = makeState<std::string>();
    const auto boost = makeState<std::string>();
    const auto bury = makeState<std::string>();
    const auto drop = makeState<std::string>();
    const auto sites = [](const char* title, const char* sample, Binding<std::string> text, const char* footer = "") {
        return Section(title, {TextEditor(sample, text, 2, 8, {.name = title, .isLiteral = true})}, footer);
    };
    const auto save = [=, &lenses] {
        const auto lens = SearchLens::make({name.get(), boost.get(), bury.get(), drop.get()});
        lenses.save(lens);
        lenses.select(lens.id);
        popScreen();
    };
    return Form(
        "New lens",
        {Section("", {FieldRow("Name", name)}), sites("Lift these sites", "reddit.com, .edu, *forum*", boost),
         sites("Bury these sites", "pinterest.com", bury),
         sites("Drop these sites", "example.com", drop,
               "Separate sites with commas or spaces. `example.com` also matches its subdomains, `.edu` matches a "
               "suffix, `*forum*` matches hosts containing the word."),
         Button("Save lens", save).style("suggested-action pill").centered().enabled([=] {
             return !(boost.get() + bury.get() + drop.get()).empty();
         })});
}

View LensSection(SearchLensStore& lenses) {
    const auto row = [&lenses](const SearchLens& lens) {
        RowOptions options{.subtitle = lens.summary, .action = [&lenses, id = lens.id] { lenses.select(id); }};
        if (!lens.isBuiltIn)
            options.trailing = {RemoveButton("Delete", [&lenses, id = lens.id] { lenses.remove(id); })};
        return ChoiceRow(lens.name, [&lenses, id = lens.id] { return lenses.selected().id == id; }, options);
    };
    return Section(
        "Lenses",
        {ForEach([&lenses] { return lenses.all(); }, row),
         Link("New lens…", [&lenses] { return SearchLensEditorView(lenses); })},
        "A lens re-ranks results on this device: lift, bury or drop sites. Brave calls these Goggles and hosts "
        "them; yours stay here.");
}

View SiteSection(DomainPreferenceStore& domains) {
    using Site = std::pair<std::string, DomainPreference>;
    const auto sites = [&domains] {
        return std::vector<Site>(domains.preferences().begin(), domains.preferences().end());
    };
    const auto row = [&domains](const Site& site) {
        return Row(site.first,
                   {.subtitle = titleOf(site.second),
                    .symbol = symbolOf(site.second),
                    .trailing = {RemoveButton("Remove", [&domains, site] { domains.remove(site.first); })}});
    };
    return Section("Your sites", {ForEach(sites, row)}, [&domains] {
        return domains.preferences().empty() ? "Right-click a result to pin, raise, lower or block its site in every "
                                               "search. The list stays on this device."
                                             : "Applied to every search, before the lens.";
    });
}

View RewriteSettingsSection(ResultRewriteStore& rewrites) {
    const auto line = makeState<std::string>();
    const auto error = makeState<std::string>();
    const auto add = [=, &rewrites] {
        if (!rewrites.addCustom(line.get()))
            return error.set("Write a regular expression, a |, then the new address (use $1 for captured parts).");
        line.set("");
        error.set("");
    };
    const auto presetRow = [&rewrites](const ResultRewriteRule& preset) {
        return Toggle(preset.name,
                      {[&rewrites, preset] { return rewrites.isEnabled(preset); },
                       [&rewrites, preset](bool isOn) { rewrites.setPreset(preset.id, isOn); }},
                      preset.note.value_or(""));
    };
    const auto customRow = [&rewrites](const ResultRewriteRule& rule) {
        return HStack(8, {Label(rule.line(), {.lines = 2}).style("monospace caption").expandWidth(),
                          RemoveButton("Remove", [&rewrites, id = rule.id] { rewrites.removeCustom(id); })});
    };
    const auto addLine = HStack(8, {TextField(R"(^https://example\.com/(.*)|https://example.org/$1)", line,
                                              {.name = "Rewrite rule", .onSubmit = add, .isLiteral = true})
                                        .style("monospace")
                                        .expandWidth(),
                                    Button("Add", add).enabled([line] { return !line.get().empty(); })});
    return Section("Rewrite result links",
                   {mapped(ResultRewriteRule::presets(), presetRow),
                    ForEach([&rewrites] { return rewrites.custom(); }, customRow),
                    VStack(6, {addLine, ErrorText(error)})},
                   "Only the link a result opens changes; ranking, lenses and your site choices still use the original "
                   "site, and the row shows where it goes. Right-click a result to open the original.");
}

} // namespace

View VeltroseSearchSettingsView(SettingsStore& settings, SearchPreferences& preferences,
                                std::function<void(URL)> openLink) {
    return Form(
        "Veltrose Search",
        {IndexSection(settings, preferences.braveKey, std::move(openLink)), RegionSection(settings),
         Section(
             "Suggestions", {Toggle("Brave entity suggestions while typing", settings.braveSearchSuggestions)},
             "Off by default: when on, what you type in the address bar is sent to search.brave.com as you type (no "
             "key needed). Local history and bookmark suggestions always work."),
         Section(
             "Answers", {Toggle("Show local AI answers above results", settings.searchAutoAnswer)},
             "Your selected on-device model answers above the links, with sources. Network and cloud models "
             "require a click before the query and evidence are sent. Answers stay with this search and are not saved "
             "as chats."),
         LensSection(preferences.lenses), SiteSection(preferences.domains),
         RewriteSettingsSection(preferences.rewrites),
         Section(
             "Shortcuts", {},
             "Start or end a search with @r, @w, @gh, @so, @hn, @yt, @mdn, @apple or any @example.com to search only "
             "that site. End it with ? to get the cited answer straight away. !bangs (!npm, !mdn, !imdb…) open the "
             "site directly, resolved on this device.")});
}

} // namespace Harnwick
