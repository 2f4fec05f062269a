#include "Views/AddressBar/CommandPaletteView.h"

#include "Features/AddressBar/CommandPaletteModel.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Base/OrEmpty.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/AddressBar/Resources.h"

namespace Harnwick {

using namespace UI;

namespace {

/// How many bookmarks and visits the stores are asked for at each keystroke.
constexpr std::size_t storeLimit = 20;

std::vector<PaletteLink> linksOf(const auto& records) {
    std::vector<PaletteLink> links;
    for (const auto& record : records)
        if (const auto url = URL::parse(record.urlString))
            links.push_back({record.title, *url});
    return links;
}

class CommandPalette : Pinned {
public:
    CommandPalette(AppEnvironment& env, Action close) : env_(env), close_(std::move(close)) {}

    View body() {
        useStyleSheet(Resources::AddressBar_css());
        const auto field = TextField("Switch tab, run a command, or ask on-device AI", Binding<std::string>(query_),
                                     {.name = "Palette search",
                                      .onSubmit = [this] { runFirst(); },
                                      .isLiteral = true,
                                      .shorterPlaceholders = {"Tabs, commands, or on-device AI"}})
                               .style("bare")
                               .identifier("palette.query")
                               .expandWidth()
                               .autofocus();
        const auto clear = IconButton("Clear", Symbol("xmark.circle.fill"), [this] { query_.set(""); }).visible([this] {
            return !query_->empty();
        });
        const auto header =
            HStack(10, {Icon(Symbol("magnifyingglass")).style("dim-label"), field, clear,
                        Button("Close", [this] { later(close_); }).style("flat").identifier("palette.close")})
                .style("palette-header");
        const auto empty = Footnote("Nothing matches. Press return to search the web.", {.isCentered = true})
                               .margin(24)
                               .visible([this] { return items_->empty(); });
        const auto rows = ForEach([this] { return entries(); }, [this](const Entry& shown) { return entry(shown); });
        return VStack(0, {header, Divider(),
                          Scroll(VStack(0, {empty, VStack(0, {rows}).margin(6)}), {.fitsContentUpTo = 440})})
            .identifier("palette.panel")
            .spokenAs("Command palette")
            .keep(observe([this] { return *query_; }, [this](const std::string&) { refresh(); }));
    }

private:
    void refresh() {
        const auto trimmed = std::string(Text::trim(*query_));
        std::vector<PaletteLink> bookmarks;
        std::vector<PaletteLink> history;
        if (Text::isLongerThan(trimmed, 1)) {
            bookmarks = linksOf(orEmpty([&] { return env_.bookmarks.bookmarks(trimmed, storeLimit); }));
            if (!*env_.tabs.isPrivateWindow)
                history = linksOf(orEmpty([&] { return env_.history.items(trimmed, storeLimit); }));
        }
        std::vector<PaletteTabRef> tabs;
        const auto selected = env_.tabs.selectedTab();
        for (const auto& tab : env_.tabs.visibleTabs())
            tabs.push_back({tab->id, *tab->title, *tab->url, tab->isPrivate, tab == selected});
        items_.set(CommandPaletteModel::items(*query_, tabs, bookmarks, history, commands(), true));
    }

    /// A section's heading, or one of its rows. Equal entries keep their views from one keystroke to the next.
    struct Entry {
        PaletteSection section;
        std::optional<PaletteItem> item;

        bool operator==(const Entry& other) const {
            if (section != other.section || item.has_value() != other.item.has_value())
                return false;
            return !item || (item->id == other.item->id && item->title == other.item->title &&
                             item->subtitle == other.item->subtitle);
        }
    };

    std::vector<Entry> entries() const {
        std::vector<Entry> entries;
        const auto& items = *items_;
        for (const auto section : allCases<PaletteSection>()) {
            const auto first = entries.size();
            for (const auto& item : items)
                if (item.section == section)
                    entries.push_back({section, item});
            if (entries.size() > first)
                entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(first), Entry{section, std::nullopt});
        }
        return entries;
    }

    View entry(const Entry& entry) {
        if (!entry.item)
            return Heading(std::string(titleOf(entry.section))).style("list-heading caption dim-label");
        return row(*entry.item);
    }

    View row(const PaletteItem& item) {
        const bool asks = item.section == PaletteSection::ask;
        const auto icon = Icon(item.systemImage).style(asks ? "ask-icon" : "dim-label");
        const auto lines =
            VStack(2, {Label(item.title, {.lines = 1}), Footnote(item.subtitle.value_or(""), {.lines = 1})});
        std::vector<View> parts{icon.width(22), lines.expandWidth()};
        if (asks) {
            auto& location = env_.ai.llm.activeLocation;
            parts.push_back(Label([&location] { return std::string(titleOf(*location)); }).style("chip-label"));
        }
        return CustomButton(item.title, HStack(12, {parts}), [this, item] { perform(item); })
            .style("palette-row")
            .identifier("palette." + item.id);
    }

    void runFirst() {
        // The list follows the query a frame later, and Return may come first.
        refresh();
        if (!items_->empty())
            perform(items_->front());
    }

    /// Closing destroys this palette, and with it the row that is being performed.
    static void later(Action action) { MainLoop::post(std::move(action)); }

    void perform(const PaletteItem& item) {
        auto& env = env_;
        auto close = close_;
        std::visit(Overloaded{
                       [&](const PaletteAction::AskAI& ask) {
                           // As the address field hands over a question.
                           later([&env, close, text = ask.text] {
                               close();
                               env.showAssistant.set(true);
                               env.askAssistant(text);
                           });
                       },
                       [&](const PaletteAction::SearchWeb& search) {
                           later([&env, close, text = search.text] {
                               close();
                               env.tabs.submitAddress(text, true);
                           });
                       },
                       [&](const PaletteAction::SwitchTab& target) {
                           later([&env, close, id = target.id] {
                               const auto visible = env.tabs.visibleTabs();
                               const auto found =
                                   std::ranges::find(visible, id, [](const auto& tab) { return tab->id; });
                               if (found != visible.end())
                                   env.tabs.select(*found);
                               close();
                           });
                       },
                       [&](const PaletteAction::Open& open) {
                           later([&env, close, url = open.url] {
                               env.tabs.load(url);
                               close();
                           });
                       },
                       [&](const PaletteAction::Run& run) {
                           later([close, action = run.action] {
                               action();
                               close();
                           });
                       },
                   },
                   item.action);
    }

    std::vector<PaletteCommand> commands() {
        auto& env = env_;
        const auto perform = [&env](AppCommand command) { return [&env, command] { env.perform(command); }; };
        const auto withTab = [&env](auto act) {
            return [&env, act] {
                if (const auto tab = env.tabs.selectedTab())
                    act(tab);
            };
        };
        using enum AppCommand;
        // Commands whose feature has yet to come to this window are left out: what's new.
        return {
            {"New Tab", Symbol("plus.square"), {"open"}, perform(newTab)},
            {"New Private Tab", Symbol("eyeglasses"), {"incognito"}, perform(newPrivateTab)},
            {"Summarize Page", Symbol("text.alignleft"), {"summary", "tldr"}, perform(summarizePage)},
            {"Key Points", Symbol("list.bullet"), {"bullets", "highlights"}, perform(keyPoints)},
            {"Ask AI", Symbol("sparkles"), {"assistant", "chat"}, perform(askAI)},
            {"Agent Timeline",
             Symbol("list.bullet.rectangle"),
             {"agent", "tasks", "audit", "log", "browse and act"},
             perform(agentTimeline)},
            {"Translate Page", Symbol("character.book.closed"), {"language"}, perform(translatePage)},
            // Tabs are marked for comparing in the overview.
            {"Compare Tabs",
             Symbol("rectangle.split.2x1"),
             {"multi tab", "difference"},
             [&env] { env.showTabs.set(true); }},
            {"Organize Tabs",
             Symbol("square.grid.2x2"),
             {"group", "tab groups", "sort tabs", "ai", "tidy"},
             perform(organizeTabs)},
            {"Reader Mode", Symbol("doc.plaintext"), {"reading view"}, perform(toggleReader)},
            {"Find on Page", Symbol("text.magnifyingglass"), {"search page"}, perform(findOnPage)},
            {"Stop Loading", Symbol("xmark.circle"), {"cancel"}, perform(stopLoading)},
            {"Hard Reload",
             Symbol("arrow.clockwise.circle"),
             {"refresh", "ignore cache", "empty cache"},
             perform(hardReload)},
            {"Add or Remove Bookmark", Symbol("bookmark"), {"favorite", "star"}, perform(bookmarkPage)},
            {"Copy Link", Symbol("link"), {"copy url", "address"}, perform(copyURL)},
            {"Print", Symbol("printer"), {"pdf"}, perform(printPage)},
            {"Save Page",
             Symbol("square.and.arrow.down"),
             {"offline", "snapshot"},
             [&env] {
                 // The palette has closed: the window says how it went, and nothing of an earlier save meanwhile.
                 env.organisation.tasks.spawn(
                     [&env, notice = ProgressToast("saved-pages", "Saving…")]() mutable -> Task<> {
                         try {
                             const bool isSaved = (co_await env.organisation.saveSelectedPage(env.tabs)).has_value();
                             notice.finish(isSaved ? "Saved locally. Not synced." : "Nothing to save yet.", !isSaved);
                         } catch (const std::exception& error) {
                             notice.finish(std::string("The page wasn’t saved. ") + error.what(), true);
                         }
                     });
             }},
            {"Watch This Page",
             Symbol("binoculars"),
             {"monitor", "track changes"},
             [&env] {
                 env.research.tasks.spawn([&env]() -> Task<> {
                     // The page monitor shows what the store holds.
                     co_await orNone(env.research.watchSelectedPage("command"));
                 });
             }},
            {"Pin Tab", Symbol("pin"), {"unpin"}, withTab([&env](const auto& tab) { env.tabs.togglePin(tab); })},
            {"Duplicate Tab", Symbol("plus.rectangle.on.rectangle"), {}, withTab([&env](const auto& tab) {
                 env.tabs.newTab(tab->isPrivate, *tab->url);
             })},
            {"Close Tab", Symbol("xmark.square"), {}, perform(closeTab)},
            {"Reopen Closed Tab",
             Symbol("arrow.uturn.backward"),
             {"recently closed", "restore"},
             perform(reopenClosedTab)},
            {"Recently Closed", Symbol("clock.arrow.circlepath"), {}, perform(recentlyClosed)},
            {"Search Open Tabs", Symbol("rectangle.on.rectangle"), {"switch"}, perform(showTabs)},
            {"Next Tab", Symbol("arrow.right.square"), {"switch", "cycle"}, perform(nextTab)},
            {"Previous Tab", Symbol("arrow.left.square"), {"switch", "cycle"}, perform(previousTab)},
            {"History", Symbol("clock"), {}, perform(history)},
            {"Bookmarks", Symbol("star"), {}, perform(bookmarks)},
            {"Notes", Symbol("note.text"), {}, perform(notes)},
            {"Saved Pages", Symbol("square.and.arrow.down.on.square"), {}, perform(savedPages)},
            {"Downloads", Symbol("arrow.down.circle"), {}, perform(downloads)},
            {"Create Collection",
             Symbol("folder.badge.plus"),
             {"research"},
             [&env] {
                 orEmpty([&env] {
                     env.organisation.collections.create("New Collection");
                     return 0;
                 });
             }},
            {"New Chat", Symbol("bubble.left.and.text.bubble.right"), {"reset conversation"}, perform(newChat)},
            {"Clear History",
             Symbol("trash"),
             {"delete browsing"},
             [&env] {
                 orEmpty([&env] {
                     env.history.clearAll();
                     return 0;
                 });
             }},
            {"Settings", Symbol("gear"), {"preferences", "local ai", "models"}, perform(settings)},
            {"What’s New", Symbol("sparkles"), {"release notes", "changes"}, perform(whatsNew)},
        };
    }

    AppEnvironment& env_;
    Action close_;
    Observable<std::string> query_;
    Observable<std::vector<PaletteItem>> items_;
};

} // namespace

View CommandPaletteView(AppEnvironment& env, Action close) {
    const auto palette = std::make_shared<CommandPalette>(env, std::move(close));
    return palette->body().keep(palette);
}

View CommandPaletteOverlay(AppEnvironment& env, const View& base) {
    const auto close = [&env] { env.showCommandPalette.set(false); };
    const auto layer = [&env, close] {
        const auto backdrop = VStack(0, {}).expand().style("palette-backdrop").onClick(close);
        const auto panel =
            CommandPaletteView(env, close).style("palette-panel").maximumWidth(640).align(Align::center, Align::start);
        // Like a dialog, it keeps the keys until it closes.
        return Overlay(backdrop, {panel})
            .onKey([close](const KeyPress& key) {
                if (key.name != "escape")
                    return false;
                close();
                return true;
            })
            .keepsKeys();
    };
    return Overlay(base, {When([&env] { return *env.showCommandPalette; }, layer)});
}

} // namespace Harnwick
