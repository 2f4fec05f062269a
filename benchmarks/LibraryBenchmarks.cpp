#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Environment/AppEnvironment.h"
#include "Features/AddressBar/CommandPaletteModel.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/UI/UI.h"
#include "Platform/UI/Widget.h"
#include "StallWatch.h"
#include "Views/AddressBar/AddressBarView.h"
#include "Views/AddressBar/CommandPaletteView.h"
#include "Views/Library/LibraryPaging.h"
#include "Views/Library/LibraryViews.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

// What one keystroke costs in the address field, the palette and the library windows, with a library of
// 100,000 visited sites and 100,000 bookmarks in a store on disk. The stores and models alone first, then the
// address field and the palette as the window has them, from the key to the laid-out rows. Those need a display:
// run this through scripts/sandbox.
namespace Harnwick {
namespace {

constexpr int rowCount = 100'000;
/// The rows that a library window fetches at a keystroke.
constexpr std::size_t pageSize = LibraryPaging::pageSize;
constexpr std::array words = {"harbour", "tide",   "lighthouse", "reef",  "kelp",    "gull",
                              "pier",    "beacon", "current",    "shoal", "estuary", "dune"};

struct Library {
    TemporaryDirectory folder;
    UserDefaults defaults;
    RecordStore store{folder.path() / "Harnwick.store"};
    SettingsStore settings{defaults};
    HistoryStore history{store, settings};
    BookmarkStore bookmarks{store};
    PrivateSuggestionService suggestions{history, bookmarks};

    Library() { fill(store, history, bookmarks); }

    /// Newest first, as an import of another browser's history brings them.
    static void fill(RecordStore& store, const HistoryStore& history, const BookmarkStore& bookmarks) {
        const auto now = Date::now();
        store.transaction([&] {
            for (int index = 0; index < rowCount; ++index) {
                const auto* word = words[static_cast<std::size_t>(index) % words.size()];
                const auto host = fmt::format("{}{}.example", word, index);
                store.table<HistoryItem>().insert({.urlString = fmt::format("https://{}/", host),
                                                   .title = host,
                                                   .visitedAt = now - std::chrono::seconds(index * 60),
                                                   .visitCount = index % 40 + 1});
                store.table<Bookmark>().insert({.urlString = fmt::format("https://{}/guide/{}", host, index),
                                                .title = fmt::format("A {} guide, part {}", word, index),
                                                .createdAt = now - std::chrono::seconds(index * 90),
                                                .tags = {word}});
            }
        });
        // The text index is built by the first search, when the library first opens.
        benchmark::DoNotOptimize(history.items("warm", 1));
        benchmark::DoNotOptimize(bookmarks.bookmarks("warm", 1));
    }

    static Library& shared() {
        static Library library;
        return library;
    }
};

/// Opening, then typing "harbour 42" one key at a time, and a query that matches every row. "h" matches every
/// row too, since every address has "https".
const std::array queries = {"", "h", "ha", "har", "harb", "harbour", "harbour ", "harbour 4", "harbour 42", "example"};

void keystrokes(benchmark::State& state, const std::function<void(std::string_view)>& handle) {
    const auto query = queries[static_cast<std::size_t>(state.range(0))];
    state.SetLabel(fmt::format("\"{}\"", query));
    for (auto _ : state)
        handle(query);
}

void addressSuggestions(benchmark::State& state) {
    auto& library = Library::shared();
    keystrokes(state,
               [&](std::string_view query) { benchmark::DoNotOptimize(library.suggestions.suggestions(query)); });
}
BENCHMARK(addressSuggestions)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

std::vector<PaletteLink> linksOf(const auto& records) {
    std::vector<PaletteLink> links;
    for (const auto& record : records)
        links.push_back({record.title, URL(record.urlString)});
    return links;
}

void paletteRows(benchmark::State& state) {
    auto& library = Library::shared();
    std::vector<PaletteCommand> commands;
    for (const auto* title :
         {"New Tab", "New Private Tab", "Reader Mode", "Find on Page", "Stop Loading", "Hard Reload",
          "Add or Remove Bookmark", "Copy Link", "Pin Tab", "Duplicate Tab", "Close Tab", "Reopen Closed Tab",
          "Recently Closed", "Next Tab", "Previous Tab", "History", "Bookmarks", "Notes", "Clear History"})
        commands.push_back({title, Symbol("plus"), {"keyword", "another"}, [] {}});
    std::vector<PaletteTabRef> tabs;
    for (int index = 0; index < 30; ++index)
        tabs.push_back({UUID::generate(), fmt::format("Tab about tides {}", index),
                        URL(fmt::format("https://tides{}.example/", index)), false, index == 0});
    keystrokes(state, [&](std::string_view query) {
        std::vector<PaletteLink> bookmarks;
        std::vector<PaletteLink> history;
        if (query.size() > 1) {
            bookmarks = linksOf(library.bookmarks.bookmarks(query, 20));
            history = linksOf(library.history.items(query, 20));
        }
        benchmark::DoNotOptimize(CommandPaletteModel::items(query, tabs, bookmarks, history, commands, true));
    });
}
BENCHMARK(paletteRows)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

void historyWindow(benchmark::State& state) {
    auto& library = Library::shared();
    keystrokes(state, [&](std::string_view query) {
        const HistoryPeriods periods;
        for (const auto& item : library.history.items(query, pageSize))
            benchmark::DoNotOptimize(periods.containing(item.visitedAt));
    });
}
BENCHMARK(historyWindow)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

void bookmarksWindow(benchmark::State& state) {
    auto& library = Library::shared();
    keystrokes(state, [&](std::string_view query) {
        benchmark::DoNotOptimize(library.bookmarks.bookmarks(query, pageSize));
        benchmark::DoNotOptimize(library.bookmarks.folders());
    });
}
BENCHMARK(bookmarksWindow)->DenseRange(0, queries.size() - 1)->Unit(benchmark::kMillisecond);

/// A window's environment over the same library, with a few tabs open, and a window for the views under test.
struct Window {
    UserDefaults defaults;
    ProcessStore process{defaults};
    AppEnvironment env{process};
    GtkWidget* window = nullptr;

    Window() {
        adw_init();
        Library::fill(*env.container, env.history, env.bookmarks);
        for (int index = 0; index < 12; ++index)
            env.tabs.newTab(false, URL(fmt::format("https://tides{}.example/", index)))
                ->title.set(fmt::format("Tab about tides {}", index));
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), width, 800);
        gtk_window_present(GTK_WINDOW(window));
    }

    static Window& shared() {
        static Window window;
        return window;
    }

    void show(const UI::View& view) {
        gtk_window_set_child(GTK_WINDOW(window), view.widget());
        settle();
    }

    /// What the next frame does before it draws: measuring the rows and placing them.
    void layOut() const {
        auto* child = gtk_window_get_child(GTK_WINDOW(window));
        int minimum = 0, natural = 0;
        gtk_widget_measure(child, GTK_ORIENTATION_VERTICAL, width, &minimum, &natural, nullptr, nullptr);
        gtk_widget_allocate(child, width, natural, -1, nullptr);
    }

    static void settle() {
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    static constexpr int width = 640;
};

/// The last key of each query: from the query less its last letter to the whole query.
void typing(benchmark::State& state, const std::function<void(const std::string&)>& type) {
    const std::string query = queries[static_cast<std::size_t>(state.range(0))];
    const auto before = query.empty() ? std::string("x") : query.substr(0, query.size() - 1);
    state.SetLabel(fmt::format("\"{}\"", query));
    for (auto _ : state) {
        type(before);
        Window::shared().layOut();
        Window::settle();
        const auto start = std::chrono::steady_clock::now();
        type(query);
        Window::shared().layOut();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        Window::settle();
    }
}

void addressFieldKeystroke(benchmark::State& state) {
    auto& window = Window::shared();
    auto& env = window.env;
    window.show(UI::VStack(0, {AddressBarView(env), AddressSuggestionList(env)}));
    env.addressBarFocused.set(true);
    typing(state, [&](const std::string& text) {
        env.addressText.set(text);
        flushEffects();
    });
    env.addressBarFocused.set(false);
}
BENCHMARK(addressFieldKeystroke)->DenseRange(0, queries.size() - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

GtkEditable* firstEditable(GtkWidget* widget) {
    if (GTK_IS_EDITABLE(widget))
        return GTK_EDITABLE(widget);
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (auto* found = firstEditable(child))
            return found;
    return nullptr;
}

void paletteKeystroke(benchmark::State& state) {
    auto& window = Window::shared();
    const auto palette = CommandPaletteView(window.env, [] {});
    window.show(palette);
    auto* field = firstEditable(palette.widget());
    typing(state, [&](const std::string& text) {
        gtk_editable_set_text(field, text.c_str());
        flushEffects();
    });
}
BENCHMARK(paletteKeystroke)->DenseRange(0, queries.size() - 1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// A library window as a person uses it: opened, then "harbour 42" typed one key at a time, each key once the main
/// loop has drawn the last. The figure that counts is the longest time that the main loop stood still.
void libraryWindowTyping(benchmark::State& state, UI::View (*screen)(AppEnvironment&)) {
    auto& window = Window::shared();
    double longest = 0;
    for (auto _ : state) {
        const StallWatch watch;
        const auto view = screen(window.env);
        window.show(view);
        window.layOut();
        Window::settle();
        auto* field = firstEditable(view.widget());
        for (const auto* query : queries) {
            gtk_editable_set_text(field, query);
            flushEffects();
            window.layOut();
            Window::settle();
        }
        longest = std::max(longest, watch.longestMilliseconds());
        window.show(UI::VStack(0, {}));
    }
    state.counters["longest stall (ms)"] = longest;
}
BENCHMARK_CAPTURE(libraryWindowTyping, bookmarks, BookmarksView)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(libraryWindowTyping, history, HistoryView)->Unit(benchmark::kMillisecond);

/// The Bookmarks window opened after an import of 20,000 bookmarks, as the import sheet closing reloads it.
void bookmarksWindowAfterImport(benchmark::State& state) {
    auto& window = Window::shared();
    int round = 0;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<ImportedBookmark> items;
        for (int index = 0; index < 20'000; ++index)
            items.push_back({.url = URL(fmt::format("https://import{}.example/{}", round, index)),
                             .title = fmt::format("Imported page {} of round {}", index, round),
                             .folderPath = {"Imported"}});
        ++round;
        window.env.bookmarks.importBookmarks(items);
        state.ResumeTiming();
        const StallWatch watch;
        const auto view = BookmarksView(window.env);
        window.show(view);
        window.layOut();
        Window::settle();
        longest = std::max(longest, watch.longestMilliseconds());
        window.show(UI::VStack(0, {}));
    }
    state.counters["longest stall (ms)"] = longest;
}
BENCHMARK(bookmarksWindowAfterImport)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
