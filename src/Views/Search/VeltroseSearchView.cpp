#include "Views/Search/VeltroseSearchView.h"

#include "Features/SearchEngines/VeltroseSearchURL.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Text/Localization.h"
#include "Platform/UI/UI.h"
#include "Views/Search/Resources.h"
#include "Views/Search/VeltroseSearchResultRow.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr int columnWidth = 760;
constexpr std::size_t maximumQuestions = 4;

/// A lens that ships with the browser is named in the user's language; one of the user's own keeps its name.
std::string nameOf(const SearchLens& lens) {
    return lens.isBuiltIn ? tr(lens.name) : lens.name;
}

View Notice(Symbol symbol, const std::string& text, const char* style = "caption dim-label") {
    return HStack(6, {Icon(symbol, 14), Label(text)}).style(style);
}

class VeltroseSearchPage : Pinned {
public:
    VeltroseSearchPage(VeltroseSearchEngine& engine, SearchPageHost host) : engine_(engine), host_(std::move(host)) {}

    View body() {
        const auto column = VStack(14, {header(), When([this] { return query().empty(); }, [this] { return landing(); },
                                                       [this] { return results(); })});
        return Scroll(column.margin(16).maximumWidth(columnWidth))
            .expand()
            .style("canvas")
            .identifier("veltroseSearch.page")
            .focusable()
            .focused(hasFocus_)
            .onKey([this](const KeyPress& key) {
                const auto command = SearchKeys::command(key.name, key.hasShift, key.hasCommandModifier);
                return command && handle(*command);
            })
            .keep(observe([this] { return query(); }, [this](const auto&) { search(); }))
            .keep(onChange([this] { return view_.get(); }, [this](auto) { highlighted_.set(std::nullopt); }))
            .keep(onChange([this] { return state().isLoading; },
                           [this](bool isLoading) {
                               highlighted_.set(std::nullopt);
                               if (!isLoading)
                                   hasFocus_.set(true);
                           }));
    }

private:
    struct Entry {
        VeltroseSearchResult result;
        std::optional<DomainPreference> preference;

        bool operator==(const Entry&) const = default;
    };

    std::string query() const { return VeltroseSearchURL::query(host_.url()).value_or(""); }
    std::vector<VeltroseSearchResult> displayed() const { return engine_.displayResults(host_.tabID, *view_); }

    const VeltroseSearchEngine::PageState& state() const {
        static const VeltroseSearchEngine::PageState blank;
        const auto* state = engine_.state(host_.tabID);
        return state ? *state : blank;
    }

    void search(std::optional<SearchFreshness> freshness = std::nullopt) {
        if (!query().empty())
            engine_.search(
                {.query = query(), .tabID = host_.tabID, .isPrivate = host_.isPrivate, .freshness = freshness});
    }

    View header() {
        return HStack(10, {Icon(Symbol("magnifyingglass.circle.fill"), 22).style("accent"),
                           Heading(tr("Veltrose Search"), {.lines = 1}), Spacer(),
                           freshnessMenu().visible([this] { return !query().empty(); }), lensMenu()});
    }

    View freshnessMenu() {
        const auto item = [this](SearchFreshness freshness) {
            return MenuItem{.title = tr(titleOf(freshness)),
                            .action = [this, freshness] { search(freshness); },
                            .isChecked = freshness == state().freshness};
        };
        return MenuButton([this] { return tr(titleOf(state().freshness)); },
                          [item] { return Menu{MenuSection(mapped(allCases<SearchFreshness>(), item), tr("Time"))}; })
            .identifier("veltroseSearch.freshness");
    }

    View lensMenu() {
        auto& lenses = engine_.preferences.lenses;
        const auto item = [&lenses](const SearchLens& lens) {
            return MenuItem{.title = nameOf(lens),
                            .action = [&lenses, id = lens.id] { lenses.select(id); },
                            .isChecked = lens.id == lenses.selected().id};
        };
        return MenuButton([&lenses] { return nameOf(lenses.selected()); },
                          [&lenses, item] { return Menu{MenuSection(mapped(lenses.all(), item), tr("Lens"))}; })
            .identifier("veltroseSearch.lens");
    }

    View landing() {
        const auto source = [this] {
            return engine_.route(host_.isPrivate).backend == VeltroseSearchBackend::braveAPI
                       ? tr("Results come from Brave Search's index with your API key; lenses, the Discussions view, "
                            "your own pages and the cited answer stay on this device.")
                       : tr("Results come from DuckDuckGo, fetched by this browser without an account. Add a Brave "
                            "Search API key in Settings ▸ Search to use Brave's independent index.");
        };
        return VStack(10,
                      {Label(tr("Search from the address bar.")).style("title-3"), Label(source).style("dim-label")})
            .task([this]() -> Task<> { co_await engine_.preferences.braveKey.load(); });
    }

    View results() {
        return VStack(14, {Dynamic([this] { return notices(); }),
                           Switch([this] { return state().response; },
                                  [this](const auto& response) { return response ? section(*response) : View(); })});
    }

    std::vector<View> notices() const {
        const auto& page = state();
        std::vector<View> lines;
        if (page.isLoading)
            lines.push_back(HStack(8, {Spinner(), Label(tr("Searching for “{}”…", page.query)).style("dim-label")}));
        if (page.error)
            lines.push_back(Notice(Symbol("exclamationmark.triangle"), *page.error, "error"));
        if (page.fallbackReason)
            lines.push_back(Notice(Symbol("info.circle"), *page.fallbackReason));
        if (page.response && page.response->note)
            lines.push_back(Footnote(*page.response->note));
        if (const auto site = SearchQueryParser::parse(page.query).site)
            lines.push_back(Notice(Symbol("scope"), tr("Only results from {}", *site)));
        return lines;
    }

    View section(const VeltroseSearchResponse& response) {
        const auto emptyText = [this] {
            return *view_ == SearchView::yourPages ? tr("No pages you have read match this search.")
                                                   : tr("No results.");
        };
        const auto needsKey = [this, backend = response.backend] {
            return backend == VeltroseSearchBackend::duckDuckGo && !engine_.preferences.braveKey.value();
        };
        return VStack(14, {viewPicker(response), overview(),
                           Label(emptyText).style("dim-label").visible([this] { return displayed().empty(); }), rows(),
                           faqSection(response.faq), Footnote(tr(attribution(response.backend))).margin({.top = 8}),
                           Footnote(tr(SearchKeys::hint)).identifier("veltroseSearch.keyHint"),
                           Button(tr("Set up a Brave Search API key…"), host_.showSettings)
                               .style("plain caption")
                               .align(Align::start)
                               .visible(needsKey)});
    }

    View viewPicker(const VeltroseSearchResponse& response) {
        const std::array counts = {response.results.size(),
                                   filtered(response.results, DiscussionsFilter::isDiscussion).size(),
                                   state().yourPages.size()};
        const auto title = [&](SearchView view) {
            return fmt::format("{} {}", tr(titleOf(view)), counts.at(static_cast<std::size_t>(view)));
        };
        return Segmented(tr("View"), choicesOf(Binding<SearchView>(view_), allCases<SearchView>(), title))
            .align(Align::start)
            .identifier("veltroseSearch.view");
    }

    /// A fresh panel for each query, view and set of results, so that each starts as it would on a new page.
    View overview() {
        if (!host_.overview)
            return {};
        const auto identity = [this]() -> std::optional<std::string> {
            const auto view = *view_;
            const auto page = view == SearchView::yourPages || state().isLoading
                                  ? std::nullopt
                                  : engine_.answerPage(host_.tabID, view);
            return page ? std::optional(query() + std::string(rawValue(view)) + page->readerText) : std::nullopt;
        };
        return VStack(0, {Switch(identity, [this](const std::optional<std::string>& shown) {
                          const auto page = shown ? engine_.answerPage(host_.tabID, *view_) : std::nullopt;
                          return page ? host_.overview(*page, query()) : View();
                      })});
    }

    View rows() {
        const auto entries = [this] {
            return mapped(displayed(), [this](const auto& result) {
                return Entry{result, preferenceFor(result.host(), engine_.preferences.domains.preferences())};
            });
        };
        const auto row = [this](const Entry& entry) {
            const auto isHighlighted = [this, url = entry.result.url] { return *highlightedURL_ == url; };
            const auto highlight = [this, url = entry.result.url](bool isWanted) {
                const auto results = displayed();
                const auto found = std::ranges::find(results, url, &VeltroseSearchResult::url);
                if (isWanted && found != results.end())
                    highlighted_.set(static_cast<std::size_t>(found - results.begin()));
            };
            return VeltroseSearchResultRow(entry.result, entry.preference, {isHighlighted, highlight},
                                           [this, link = entry.result.destination()] { host_.load(link); })
                .scrollsIntoView(isHighlighted)
                .contextMenu([this, entry] { return rowMenu(entry); });
        };
        return VStack(6, {ForEach(entries, row)}).keep(effect([this] {
            const auto result = selection();
            highlightedURL_.set(result ? std::optional(result->url) : std::nullopt);
        }));
    }

    Menu rowMenu(const Entry& entry) {
        const auto& result = entry.result;
        Menu menu = {
            {tr("Open in New Tab"), later([open = host_.openInNewTab, url = result.destination()] { open(url); })},
            {tr("Copy Link"), [result] { Desktop::copyLink(result.destination()); }}};
        if (result.rewrittenURL)
            menu.push_back({tr("Open Original Link"), later([load = host_.load, url = result.url] { load(url); })});
        const auto item = [&](DomainPreference preference) {
            return MenuItem{.title = tr(titleOf(preference)),
                            .action = later([&domains = engine_.preferences.domains, preference, host = result.host()] {
                                domains.toggle(preference, host);
                            }),
                            .isChecked = preference == entry.preference};
        };
        if (result.kind != VeltroseSearchResult::Kind::yourPage)
            menu.push_back(Submenu(tr("Always for {}", result.host()), mapped(allCases<DomainPreference>(), item)));
        return menu;
    }

    /// A row's menu runs its items while it is being activated. What rebuilds the rows, or leaves the page, waits
    /// until the menu is done, and holds nothing of this view, which that may end.
    static Action later(Action action) {
        return [action = std::move(action)] { MainLoop::post(action); };
    }

    View faqSection(const std::vector<VeltroseSearchFAQ>& faq) {
        if (faq.empty())
            return {};
        const auto question = [this](const VeltroseSearchFAQ& entry) {
            return VStack(3, {Label(entry.question), Footnote(entry.answer, {.lines = 4}),
                              Button(entry.siteName, [this, url = entry.url] { host_.load(url); })
                                  .style("plain caption")
                                  .align(Align::start)});
        };
        return VStack(8, {Heading(tr("People also ask")), mapped(firstOf(faq, maximumQuestions), question)})
            .style("card padded-card")
            .visible([this] { return *view_ == SearchView::all; });
    }

    std::optional<VeltroseSearchResult> selection() const {
        const auto results = displayed();
        const auto index = highlighted_.get();
        return index && *index < results.size() ? std::optional(results[*index]) : std::nullopt;
    }

    bool handle(SearchKeyCommand command) {
        using enum SearchKeyCommand;
        if (command == focusSearch) {
            host_.focusAddressBar();
            return true;
        }
        if (command == next || command == previous) {
            highlighted_.set(SearchKeys::move(command, *highlighted_, displayed().size()));
            return true;
        }
        const auto result = selection();
        if (!result)
            return false;
        if (command == clear)
            highlighted_.set(std::nullopt);
        else if (command == open)
            host_.load(result->destination());
        else if (command == openInNewTab)
            host_.openInNewTab(result->destination());
        else
            toggleKeepingSelection(command == pin ? DomainPreference::pin : DomainPreference::block, *result);
        return true;
    }

    void toggleKeepingSelection(DomainPreference preference, const VeltroseSearchResult& result) {
        engine_.preferences.domains.toggle(preference, result.host());
        const auto results = displayed();
        const auto found = std::ranges::find(results, result.url, &VeltroseSearchResult::url);
        highlighted_.set(found != results.end()
                             ? static_cast<std::size_t>(found - results.begin())
                             : SearchKeys::move(SearchKeyCommand::block, *highlighted_, results.size()));
    }

    VeltroseSearchEngine& engine_;
    SearchPageHost host_;
    Observable<SearchView> view_{SearchView::all};
    Observable<std::optional<std::size_t>> highlighted_;
    /// Follows `highlighted_`, so that a row need not rank the whole list to know.
    Observable<std::optional<URL>> highlightedURL_;
    Observable<bool> hasFocus_;
};

} // namespace

View VeltroseSearchView(VeltroseSearchEngine& engine, SearchPageHost host) {
    useStyleSheet(Resources::Search_css());
    const auto page = std::make_shared<VeltroseSearchPage>(engine, std::move(host));
    return page->body().keep(page);
}

} // namespace Harnwick
