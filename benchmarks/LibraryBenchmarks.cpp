#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Environment/AppEnvironment.h"
#include "Features/AddressBar/CommandPaletteModel.h"
#include "Features/Tabs/AddressSuggestions.h"
#include "Platform/GLib/GSignal.h"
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
#include <gdk/x11/gdkx.h>

// Last, for the macros of X.
#include "XScreen.h"

// What one keystroke costs in the address field, the palette and the library windows, with a library of
// 100,000 visited sites and 100,000 bookmarks in a store on disk (HARNWICK_LIBRARY_ROWS=300000 for 300,000 of each).
// The stores and models alone first, then the address field and the palette as the window has them, from the key to the
// laid-out rows. Those need a display: run this through scripts/sandbox.
namespace Harnwick {
namespace {

/// Of history and of bookmarks each: 100,000, or as many as HARNWICK_LIBRARY_ROWS says.
const int rowCount = [] {
    const char* chosen = std::getenv("HARNWICK_LIBRARY_ROWS");
    return chosen ? std::max(1000, std::atoi(chosen)) : 100'000;
}();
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

/// The first widget below `widget` of the type.
GtkWidget* firstOfType(GtkWidget* widget, GType type) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        return widget;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (auto* found = firstOfType(child, type))
            return found;
    return nullptr;
}

bool showsLabel(GtkWidget* widget, std::string_view text) {
    if (GTK_IS_LABEL(widget) && gtk_widget_get_mapped(widget) && text == gtk_label_get_text(GTK_LABEL(widget)))
        return true;
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
        if (showsLabel(child, text))
            return true;
    return false;
}

/// Whether each row of the list that lies in sight has its content, and the first row expected, if any, is among
/// them.
bool listShows(GtkWidget* list, std::string_view firstTitle) {
    auto* scroll = gtk_widget_get_ancestor(list, GTK_TYPE_SCROLLED_WINDOW);
    const int height = gtk_widget_get_height(scroll);
    for (auto* row = gtk_widget_get_first_child(list); row; row = gtk_widget_get_next_sibling(row)) {
        graphene_rect_t bounds;
        if (!gtk_widget_get_mapped(row) || !gtk_widget_compute_bounds(row, scroll, &bounds))
            continue;
        const bool inSight = bounds.origin.y < static_cast<float>(height) && bounds.origin.y + bounds.size.height > 0;
        if (inSight && !gtk_widget_get_first_child(row))
            return false;
    }
    return firstTitle.empty() || showsLabel(list, firstTitle);
}

/// Milliseconds from now to the frame that paints `list` with every row in sight built and `firstTitle` among them.
double millisecondsUntilDrawn(GtkWidget* list, std::string_view firstTitle) {
    auto* clock = gtk_widget_get_frame_clock(Window::shared().window);
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> painted;
    // A frame paints what the list holds once it has laid it out.
    std::function<void()> afterPaint = [&] {
        if (!painted && listShows(list, firstTitle))
            painted = std::chrono::steady_clock::now();
    };
    const auto paints = g_signal_connect_swapped(
        clock, "after-paint", G_CALLBACK(+[](std::function<void()>* call) { (*call)(); }), &afterPaint);
    for (bool isAsked = false; !painted;) {
        g_main_context_iteration(nullptr, TRUE);
        // Rows that were all built and shown without a frame of their own still need one.
        if (!isAsked && !painted && listShows(list, firstTitle)) {
            isAsked = true;
            gtk_widget_queue_draw(Window::shared().window);
        }
    }
    g_signal_handler_disconnect(clock, paints);
    return std::chrono::duration<double, std::milli>(*painted - start).count();
}

/// Runs the main loop for `delay`, as the program does while a person moves to the keys.
void wait(std::chrono::milliseconds delay) {
    bool isTime = false;
    const auto waiting = Timer::once(delay, [&] { isTime = true; });
    while (!isTime)
        g_main_context_iteration(nullptr, TRUE);
}

/// A person's first key comes a moment after the window appears: a quick typist's quarter of a second.
constexpr auto firstKeyDelay = 250ms;

/// The Bookmarks window as a person sees it: from a key in its search field to the frame that shows the list of the
/// new query, every row in sight built, for the first key, a quarter of a second after the window drew its list, and
/// for the later keys of "kelp160". Each key is typed once the list of the last one was drawn.
void bookmarksKeyToListDrawn(benchmark::State& state) {
    auto& window = Window::shared();
    auto& env = window.env;
    // Unlike "h", which every address has, the first key changes the rows, and so do its last three.
    const std::string typed = "kelp160";
    // The first bookmark that each query lists, found before the store's text index is let go.
    std::vector<std::string> firstTitles;
    for (std::size_t length = 0; length <= typed.size(); ++length)
        firstTitles.push_back(env.bookmarks.bookmarks(typed.substr(0, length), 1).at(0).title);
    std::vector<double> first;
    std::vector<double> later;
    for (auto _ : state) {
        // As in a window that opens before anything searched the bookmarks, or after one was taken out by its
        // address: the store's text index is not built.
        env.bookmarks.add(URL("https://taken-out.example/"), "Taken out");
        env.bookmarks.remove(URL("https://taken-out.example/"));
        const auto view = BookmarksView(env);
        window.show(view);
        auto* list = firstOfType(view.widget(), GTK_TYPE_LIST_VIEW);
        millisecondsUntilDrawn(list, firstTitles[0]);
        wait(firstKeyDelay);
        auto* field = firstEditable(view.widget());
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            gtk_editable_set_text(field, typed.substr(0, length).c_str());
            (length == 1 ? first : later).push_back(millisecondsUntilDrawn(list, firstTitles[length]));
        }
        window.show(UI::VStack(0, {}));
    }
    state.counters["first_key_to_list_drawn_ms"] = std::ranges::max(first);
    state.counters["later_key_to_list_drawn_ms"] = std::ranges::max(later);
    std::ranges::sort(later);
    state.counters["later_key_median_ms"] = later[later.size() / 2];
}
BENCHMARK(bookmarksKeyToListDrawn)->Iterations(5)->Unit(benchmark::kMillisecond);

/// The ways that a person comes to a library of 100,000 and types its first key.
enum class FirstKeyPath {
    /// Bookmarks, in the window that an import of all of them goes back to.
    bookmarksAfterImport,
    /// Bookmarks, in the window opened again after that import, with no search in between.
    bookmarksReopened,
    /// History, opened after a visit.
    history,
};

/// Comes to the library window of `path` as a person does there, and gives it once its list is drawn.
class FirstKeyWindow {
public:
    FirstKeyWindow(Window& window, FirstKeyPath path) : window_(window), path_(path) {
        if (path != FirstKeyPath::history) {
            for (const auto& bookmark : window.env.bookmarks.bookmarks())
                imported_.push_back({.url = URL(bookmark.urlString),
                                     .title = bookmark.title,
                                     .folderPath = {"Imported"},
                                     .addedAt = bookmark.createdAt});
        }
    }

    UI::View open() const {
        auto& env = window_.env;
        std::optional<UI::View> view;
        const auto show = [&] {
            view = path_ == FirstKeyPath::history ? HistoryView(env) : BookmarksView(env);
            window_.show(*view);
            millisecondsUntilDrawn(firstOfType(view->widget(), GTK_TYPE_LIST_VIEW), "");
        };
        switch (path_) {
        case FirstKeyPath::bookmarksAfterImport:
            show();
            // The import sheet is over the window while the bookmarks come in.
            wait(firstKeyDelay);
            reimport();
            break;
        case FirstKeyPath::bookmarksReopened:
            reimport();
            show();
            break;
        case FirstKeyPath::history:
            // As in a window opened after an import, or after a site was taken out by its address: the store's
            // text index is not built.
            env.container->table<HistoryItem>().insert(
                {.urlString = "https://visited.example/", .title = "visited.example", .visitedAt = Date::now()});
            env.container->table<HistoryItem>().where(&HistoryItem::urlString, "https://visited.example/").removeAll();
            show();
            break;
        }
        return *view;
    }

private:
    void reimport() const {
        window_.env.bookmarks.clearAll();
        window_.env.bookmarks.importBookmarks(imported_);
    }

    Window& window_;
    FirstKeyPath path_;
    std::vector<ImportedBookmark> imported_;
};

/// From the first key, typed a quarter of a second after the window's list is drawn, to the frame that draws the
/// list of its results. The longest of five.
void firstKeyToListDrawn(benchmark::State& state, FirstKeyPath path) {
    auto& window = Window::shared();
    auto& env = window.env;
    const auto isHistory = path == FirstKeyPath::history;
    const std::string key = "k";
    // Found before the loop, since a search builds the text index whose building is measured.
    const auto title = isHistory ? env.history.items(key, 1).at(0).title : env.bookmarks.bookmarks(key, 1).at(0).title;
    const FirstKeyWindow comeTo(window, path);
    double longest = 0;
    for (auto _ : state) {
        std::optional<UI::View> view = comeTo.open();
        auto* list = firstOfType(view->widget(), GTK_TYPE_LIST_VIEW);
        wait(firstKeyDelay);
        gtk_editable_set_text(firstEditable(view->widget()), key.c_str());
        longest = std::max(longest, millisecondsUntilDrawn(list, title));
        window.show(UI::VStack(0, {}));
    }
    state.counters["first_key_to_list_drawn_ms"] = longest;
}
BENCHMARK_CAPTURE(firstKeyToListDrawn, bookmarks_after_import, FirstKeyPath::bookmarksAfterImport)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstKeyToListDrawn, bookmarks_reopened, FirstKeyPath::bookmarksReopened)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstKeyToListDrawn, history, FirstKeyPath::history)->Iterations(5)->Unit(benchmark::kMillisecond);

/// The area of the list of a library window on the screen: its left half, where the rows' titles and addresses
/// begin, which a new query changes, and which is read back in less time than the whole.
XScreen::Area listOnScreen(const XScreen& screen, GtkWidget* list) {
    auto* window = Window::shared().window;
    auto* scroll = gtk_widget_get_ancestor(list, GTK_TYPE_SCROLLED_WINDOW);
    graphene_rect_t bounds;
    if (!gtk_widget_compute_bounds(scroll, window, &bounds))
        throw std::runtime_error("The list is not in the window.");
    double x = 0, y = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(window), &x, &y);
    const auto xid = gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window)));
    return screen.onScreen(xid, {.x = static_cast<int>(bounds.origin.x + x),
                                 .y = static_cast<int>(bounds.origin.y + y),
                                 .width = static_cast<int>(bounds.size.width) / 2,
                                 .height = static_cast<int>(bounds.size.height)});
}

/// As a person waits for a key: from the key's event at the X server, sent through its test extension, to the
/// pixels of the list on the server's screen that show the list of the new query, for the first key, typed a quarter
/// of a second after the window's list is on the screen, and for the later keys of "kelp160", each typed once the
/// list of the last one is on the screen. Run through scripts/sandbox, which draws as the tests of the program do.
void keyToScreen(benchmark::State& state, FirstKeyPath path) {
    auto& window = Window::shared();
    auto& env = window.env;
    const XScreen screen;
    const auto isHistory = path == FirstKeyPath::history;
    const FirstKeyWindow comeTo(window, path);
    const std::string typed = "kelp160";
    // A key that leaves the rows as they were changes nothing on the list: it is typed, but not timed.
    const auto rowsOf = [&](const std::string& query) {
        return isHistory ? mapped(env.history.items(query, pageSize), &HistoryItem::urlString)
                         : mapped(env.bookmarks.bookmarks(query, pageSize), &Bookmark::urlString);
    };
    std::vector<bool> changesRows;
    for (std::size_t length = 1; length <= typed.size(); ++length)
        changesRows.push_back(rowsOf(typed.substr(0, length)) != rowsOf(typed.substr(0, length - 1)));
    const auto runLoop = [] { g_main_context_iteration(nullptr, TRUE); };
    std::vector<double> first;
    std::vector<double> later;
    // Where a key's time goes: to the field's change, to the start and the end of the frame that drew the list, and
    // from there to the screen.
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> changed;
    struct Frame {
        Clock::time_point began;
        Clock::time_point laidOut;
        Clock::time_point painted;
    };
    std::vector<Frame> frames;
    Frame frame;
    std::map<std::string, std::vector<double>> parts;
    const auto milliseconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double, std::milli>(to - from).count();
    };
    for (auto _ : state) {
        std::optional<UI::View> view = comeTo.open();
        auto* list = firstOfType(view->widget(), GTK_TYPE_LIST_VIEW);
        auto* field = GTK_WIDGET(firstEditable(view->widget()));
        gtk_widget_grab_focus(field);
        const auto watchField = subscribe(field, "changed", [&] { changed = Clock::now(); });
        auto* clock = gtk_widget_get_frame_clock(window.window);
        // Each phase's own handlers come first, so that these mark where the frame began and where its layout and
        // its painting ended.
        const auto watchFrame = subscribe(clock, "before-paint", [&] { frame.began = Clock::now(); });
        const auto watchLayout = subscribe(clock, "layout", [&] { frame.laidOut = Clock::now(); });
        const auto watchPainted = subscribe(clock, "paint", [&] {
            frame.painted = Clock::now();
            frames.push_back(frame);
        });
        screen.focus(gdk_x11_surface_get_xid(gtk_native_get_surface(GTK_NATIVE(window.window))));
        const auto area = listOnScreen(screen, list);
        wait(firstKeyDelay);
        for (std::size_t index = 0; index < typed.size(); ++index) {
            changed.reset();
            frames.clear();
            const auto key = untilShown(screen, area, typed[index], runLoop);
            const auto shown = key.milliseconds();
            if (!changesRows[index])
                continue;
            if (!shown || !changed) {
                state.SkipWithError("A key did not change the list on the screen.");
                return;
            }
            (index == 0 ? first : later).push_back(*shown);
            // The frame that drew the list is the last that ended before the list was on the screen.
            const auto drew = std::find_if(frames.rbegin(), frames.rend(),
                                           [&](const Frame& frame) { return frame.painted <= *key.shown; });
            if (drew != frames.rend()) {
                const auto prefix = index == 0 ? std::string("first_") : std::string("later_");
                parts[prefix + "to_field_ms"].push_back(milliseconds(key.pressed, *changed));
                parts[prefix + "to_frame_ms"].push_back(milliseconds(*changed, drew->began));
                parts[prefix + "layout_ms"].push_back(milliseconds(drew->began, drew->laidOut));
                parts[prefix + "paint_ms"].push_back(milliseconds(drew->laidOut, drew->painted));
                parts[prefix + "to_screen_ms"].push_back(milliseconds(drew->painted, *key.shown));
            }
        }
        if (gtk_editable_get_text(GTK_EDITABLE(field)) != typed) {
            state.SkipWithError("The keys did not reach the search field.");
            return;
        }
        window.show(UI::VStack(0, {}));
    }
    std::ranges::sort(first);
    std::ranges::sort(later);
    state.counters["first_key_worst_ms"] = first.back();
    state.counters["first_key_median_ms"] = first[first.size() / 2];
    state.counters["later_key_worst_ms"] = later.back();
    state.counters["later_key_median_ms"] = later[later.size() / 2];
    for (auto& [name, values] : parts) {
        std::ranges::sort(values);
        state.counters[name] = values[values.size() / 2];
    }
}
BENCHMARK_CAPTURE(keyToScreen, bookmarks_after_import, FirstKeyPath::bookmarksAfterImport)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyToScreen, bookmarks_reopened, FirstKeyPath::bookmarksReopened)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(keyToScreen, history, FirstKeyPath::history)->Iterations(3)->Unit(benchmark::kMillisecond);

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
