#include "Platform/UI/Controls.h"
#include "Platform/UI/Presentation.h"
#include "Platform/UI/Widget.h"

namespace Harnwick::UI {
namespace {

constexpr const char* headerKey = "harnwick-header";
constexpr const char* chromeKey = "harnwick-stack-chrome";
constexpr const char* dismissesKey = "harnwick-dismisses";
constexpr const char* ownHeadersKey = "harnwick-own-headers";
constexpr const char* sectionHeaderKey = "harnwick-section-header";
constexpr const char* screenTitleKey = "harnwick-screen-title";
constexpr const char* stackStyle = "navigation-stack";
constexpr int sidebarWidth = 250;
/// With the sidebar, this makes the two columns fold into one below about 610 pixels.
constexpr int narrowestPane = 360;

/// What a screen wants in its header bar.
struct Header {
    LiveText title;
    std::vector<View> leading;
    std::vector<View> trailing;
};

/// What every screen of one stack has in its header bar besides its own.
struct StackChrome {
    Live<bool> hasLeadingWindowButtons = true;
    Live<bool> hasTrailingWindowButtons = true;
    /// The window takes the title of each screen as it appears.
    bool titlesWindow = true;
    /// Built for each screen, and put at the trailing end.
    std::function<std::vector<View>()> trailing;
};

Header& headerOf(const View& screen) {
    auto* object = G_OBJECT(screen.widget());
    if (!g_object_get_data(object, headerKey)) {
        const auto header = std::make_shared<Header>();
        g_object_set_data(object, headerKey, header.get());
        screen.keep(Subscription::endingWith([object, header] { g_object_set_data(object, headerKey, nullptr); }));
    }
    return *static_cast<Header*>(g_object_get_data(object, headerKey));
}

bool holdsDoneButton(const std::vector<View>& controls) {
    return std::ranges::any_of(controls, [](const View& control) {
        return control && g_object_get_data(G_OBJECT(control.widget()), dismissesKey);
    });
}

View withHeaderBar(const View& screen, std::vector<View> leading, const StackChrome& chrome) {
    auto header = std::exchange(headerOf(screen), {});
    header.leading.insert(header.leading.begin(), leading.begin(), leading.end());
    if (chrome.trailing)
        std::ranges::copy(chrome.trailing(), std::back_inserter(header.trailing));
    const auto bar = HeaderBar({.leading = std::move(header.leading),
                                .center = Heading(header.title, {.lines = 1, .isCentered = true}),
                                .trailing = std::move(header.trailing),
                                .hasLeadingWindowButtons = chrome.hasLeadingWindowButtons,
                                .hasTrailingWindowButtons = chrome.hasTrailingWindowButtons});
    const auto page = VStack(0, {bar, screen.expand()});
    g_object_set_data_full(G_OBJECT(page.widget()), screenTitleKey, g_strdup(asOneLine(header.title()).c_str()),
                           g_free);
    return page.onAppear([title = header.title, widget = page.widget(), titlesWindow = chrome.titlesWindow] {
        if (titlesWindow)
            gtk_window_set_title(GTK_WINDOW(gtk_widget_get_root(widget)), asOneLine(title()).c_str());
    });
}

GtkStack* actingStack() {
    for (auto* widget = actingControl(); widget; widget = gtk_widget_get_parent(widget)) {
        if (gtk_widget_has_css_class(widget, stackStyle))
            return GTK_STACK(widget);
    }
    return nullptr;
}

void show(GtkStack* stack, GtkWidget* page, GtkStackTransitionType transition) {
    gtk_stack_set_transition_type(stack, transition);
    gtk_stack_set_visible_child(stack, page);
}

/// Screens that were left stay until they have slid out.
void removeLeftScreens(GtkStack* stack) {
    while (auto* left = gtk_widget_get_next_sibling(gtk_stack_get_visible_child(stack)))
        gtk_stack_remove(stack, left);
}

View stackOf(const View& root, std::vector<View> leading, StackChrome chrome) {
    const View view(GTK_WIDGET(g_object_new(GTK_TYPE_STACK, "hhomogeneous", FALSE, "vhomogeneous", FALSE, nullptr)));
    auto* stack = GTK_STACK(view.widget());
    const bool hasOwnHeaders = g_object_get_data(G_OBJECT(root.widget()), ownHeadersKey) != nullptr;
    if (!hasOwnHeaders && (holdsDoneButton(headerOf(root).leading) || holdsDoneButton(headerOf(root).trailing))) {
        // One way to close a sheet is enough, and its screens keep to the same one.
        chrome.hasLeadingWindowButtons = false;
        chrome.hasTrailingWindowButtons = false;
    }
    gtk_stack_add_child(stack,
                        hasOwnHeaders ? root.widget() : withHeaderBar(root, std::move(leading), chrome).widget());
    g_object_set_data(G_OBJECT(stack), chromeKey, &keepWith(stack, std::move(chrome)));
    on(view, stack, "notify::transition-running", [stack](GParamSpec*) {
        if (!gtk_stack_get_transition_running(stack))
            removeLeftScreens(stack);
    });
    return view.style(stackStyle).shortcut("<Alt>Left", popScreen);
}

// The split view

/// A label over the first entry of a section, or a line over entries that have none.
void setSectionHeader(GtkListBoxRow* row, GtkWidget* header) {
    g_object_set_data_full(G_OBJECT(row), sectionHeaderKey, g_object_ref_sink(header), g_object_unref);
}

View sidebarOf(const std::vector<Pane>& panes) {
    const View view(gtk_list_box_new());
    auto* list = GTK_LIST_BOX(view.widget());
    gtk_list_box_set_selection_mode(list, GTK_SELECTION_SINGLE);
    gtk_list_box_set_header_func(
        list,
        [](GtkListBoxRow* row, GtkListBoxRow*, gpointer) {
            auto* header = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(row), sectionHeaderKey));
            if (gtk_list_box_row_get_header(row) != header)
                gtk_list_box_row_set_header(row, header);
        },
        nullptr, nullptr);
    std::pair<std::string_view, bool> group{"", true};
    for (const auto& pane : panes) {
        // An entry without a symbol keeps its room, so that every title starts at the same place.
        const auto symbol =
            pane.symbol ? Icon(pane.symbol) : View(gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0)).minimumSize({16, -1});
        const auto content = HStack(12, {symbol, Label(pane.title, {.lines = 1}).expandWidth()}).style("row-content");
        auto row = View(gtk_list_box_row_new()).spokenAs(pane.title);
        gtk_list_box_row_set_child(GTK_LIST_BOX_ROW(row.widget()), content.widget());
        if (!pane.identifier.empty())
            row = row.identifier(pane.identifier);
        if (const std::pair key(std::string_view(pane.section), static_cast<bool>(pane.symbol)); key != group) {
            group = key;
            setSectionHeader(GTK_LIST_BOX_ROW(row.widget()),
                             pane.section.empty() ? gtk_separator_new(GTK_ORIENTATION_HORIZONTAL)
                                                  : Heading(pane.section).style("sidebar-heading").widget());
        }
        gtk_list_box_append(list, row.widget());
    }
    return view.style("navigation-sidebar split-sidebar");
}

/// Into the screen that the pane shows, at its first control; at its header's when the screen has none.
void focusPane(GtkWidget* content) {
    auto* stack = adw_bin_get_child(ADW_BIN(content));
    auto* page = stack ? gtk_stack_get_visible_child(GTK_STACK(stack)) : nullptr;
    auto* screen = page ? gtk_widget_get_last_child(page) : nullptr;
    if (!screen || !gtk_widget_child_focus(screen, GTK_DIR_TAB_FORWARD))
        gtk_widget_child_focus(content, GTK_DIR_TAB_FORWARD);
}

} // namespace

View View::title(LiveText text) const {
    headerOf(*this).title = std::move(text);
    return *this;
}

View View::toolbar(std::vector<View> leading, std::vector<View> trailing) const {
    headerOf(*this).leading = std::move(leading);
    headerOf(*this).trailing = std::move(trailing);
    return *this;
}

View NavigationStack(View root) {
    return stackOf(root, {}, {});
}

View Panel(View screen, bool endsWindow) {
    return withHeaderBar(
        screen, {}, {.hasLeadingWindowButtons = false, .hasTrailingWindowButtons = endsWindow, .titlesWindow = false});
}

View SplitView(std::vector<Pane> panes, SplitOptions options) {
    struct State {
        std::vector<Pane> panes;
        Observable<bool> isFolded;
        std::optional<std::size_t> shown;
        /// Until then, folding shows the sidebar.
        bool hasChosen = false;
        /// While the selection follows a screen that is already shown.
        bool isFollowing = false;
        /// Until the first entry takes the focus, after the window has chosen its own.
        Subscription firstFocus;
    };
    const auto state = std::make_shared<State>();
    state->panes = std::move(panes);
    const View view(adw_leaflet_new());
    auto* leaflet = ADW_LEAFLET(view.widget());
    adw_leaflet_set_can_navigate_back(leaflet, TRUE);

    const auto isFolded = [state] { return *state->isFolded; };
    const auto isWide = [state] { return !*state->isFolded; };
    const auto trailing = [build = options.trailing](Live<bool> isShown) {
        auto controls = build ? build() : std::vector<View>{};
        for (auto& control : controls)
            control = control.visible(isShown);
        return controls;
    };
    const bool hasWindowButtons = !holdsDoneButton(trailing(true));

    const auto list = sidebarOf(state->panes);
    const auto sidebar =
        VStack(0, {HeaderBar({.center = Heading(options.title, {.lines = 1, .isCentered = true}),
                              .trailing = trailing(isFolded),
                              .hasLeadingWindowButtons = hasWindowButtons,
                              .hasTrailingWindowButtons =
                                  [state, hasWindowButtons] { return hasWindowButtons && *state->isFolded; }}),
                   Scroll(list).expand()})
            .width(sidebarWidth);
    const auto content = View(adw_bin_new()).minimumSize({.width = narrowestPane}).expand();

    const auto back = [leaflet] { adw_leaflet_navigate(leaflet, ADW_NAVIGATION_DIRECTION_BACK); };
    auto* box = GTK_LIST_BOX(list.widget());
    const auto showPane = [=, bin = ADW_BIN(content.widget())](std::size_t index) {
        const auto& pane = state->panes.at(index);
        if (auto* old = adw_bin_get_child(bin))
            retire(old);
        state->shown = index;
        // Another pane may fit beside the sidebar where the last did not.
        gtk_widget_set_size_request(GTK_WIDGET(bin), narrowestPane, -1);
        const auto stack = stackOf(
            pane.screen(), {IconButton("Back", Symbol("chevron.left"), back).visible(isFolded)},
            {.hasLeadingWindowButtons = [state, hasWindowButtons] { return hasWindowButtons && *state->isFolded; },
             .hasTrailingWindowButtons = hasWindowButtons,
             .trailing = [trailing, isWide] { return trailing(isWide); }});
        adw_bin_set_child(bin, stack.widget());
        // A screen pushed from a pane that has an entry of its own, as "Page Zoom" from "Appearance", selects that
        // entry; going back selects the pane's again. The sidebar always names what is shown.
        on(stack, stack.widget(), "notify::visible-child", [state, box, index, widget = stack.widget()](GParamSpec*) {
            auto* visible = gtk_stack_get_visible_child(GTK_STACK(widget));
            const auto* title =
                visible ? static_cast<const char*>(g_object_get_data(G_OBJECT(visible), screenTitleKey)) : nullptr;
            const auto found = std::ranges::find_if(state->panes, [&](const Pane& each) {
                return title && visible != gtk_widget_get_first_child(widget) && each.title == title;
            });
            const auto selected =
                found == state->panes.end() ? index : static_cast<std::size_t>(found - state->panes.begin());
            auto* row = gtk_list_box_get_row_at_index(box, static_cast<int>(selected));
            if (row && gtk_list_box_get_selected_row(box) != row) {
                state->isFollowing = true;
                gtk_list_box_select_row(box, row);
                state->isFollowing = false;
            }
        });
    };
    // With two columns, the pane follows the selection, also by the arrow keys; folding then keeps it in sight.
    on(list, box, "row-selected", [state, showPane, leaflet, content](GtkListBoxRow* row) {
        if (!row || *state->isFolded || state->isFollowing)
            return;
        state->hasChosen |= gtk_widget_has_focus(GTK_WIDGET(row));
        if (state->shown != static_cast<std::size_t>(gtk_list_box_row_get_index(row)))
            showPane(gtk_list_box_row_get_index(row));
        adw_leaflet_set_visible_child(leaflet, content.widget());
    });
    // In one column, choosing an entry opens its pane anew, as though it were pushed. With two, choosing the entry
    // whose pane has pushed a screen of its own goes back to the pane itself.
    on(list, box, "row-activated", [state, showPane, leaflet, content](GtkListBoxRow* row) {
        state->hasChosen = true;
        const auto index = static_cast<std::size_t>(gtk_list_box_row_get_index(row));
        if (!*state->isFolded) {
            auto* stack = adw_bin_get_child(ADW_BIN(content.widget()));
            // Also the entry of a screen that another pane has pushed: it opens as a pane of its own.
            if (state->shown != index ||
                (stack && gtk_stack_get_visible_child(GTK_STACK(stack)) != gtk_widget_get_first_child(stack)))
                showPane(index);
            return;
        }
        showPane(index);
        adw_leaflet_set_visible_child(leaflet, content.widget());
    });

    // By keys the sidebar is one stop, as a list is: the arrows choose an entry, Tab and Shift+Tab go on past the
    // list, and Return or Right opens the entry and go into its pane. Shift+Tab from there comes back to the entry.
    auto* keys = addController(list, gtk_event_controller_key_new());
    gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
    on(list, keys, "key-pressed", [box, content](guint key, guint, GdkModifierType held) -> gboolean {
        auto* row = focusedRow(box);
        if (!row || (held & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) != 0)
            return FALSE;
        switch (key) {
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
        case GDK_KEY_ISO_Left_Tab:
            leave(GTK_WIDGET(box), (held & GDK_SHIFT_MASK) != 0 ? GTK_DIR_TAB_BACKWARD : GTK_DIR_TAB_FORWARD);
            return TRUE;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            gtk_widget_activate(GTK_WIDGET(row));
            focusPane(content.widget());
            return TRUE;
        default: return FALSE;
        }
    });
    // Going back to the sidebar of one column, the focus goes back to the entry of the pane that it leaves.
    // Also once the pane has slid away, which moves the focus on from its Back button.
    const auto backToEntry = [leaflet, box, sidebar](GParamSpec*) {
        auto* root = gtk_widget_get_root(GTK_WIDGET(leaflet));
        auto* focus = root ? gtk_root_get_focus(root) : nullptr;
        auto* selected = gtk_list_box_get_selected_row(box);
        if (adw_leaflet_get_visible_child(leaflet) == sidebar.widget() && selected &&
            (!focus || !gtk_widget_is_ancestor(focus, GTK_WIDGET(box))))
            gtk_widget_grab_focus(GTK_WIDGET(selected));
    };
    on(view, leaflet, "notify::visible-child", backToEntry);
    on(view, leaflet, "notify::child-transition-running", backToEntry);

    adw_leaflet_append(leaflet, sidebar.widget());
    adw_leaflet_page_set_navigatable(adw_leaflet_append(leaflet, gtk_separator_new(GTK_ORIENTATION_VERTICAL)), FALSE);
    adw_leaflet_append(leaflet, content.widget());
    on(view, leaflet, "notify::folded", [state, leaflet, box, showPane, sidebar, content](GParamSpec*) {
        state->isFolded.set(adw_leaflet_get_folded(leaflet));
        if (*state->isFolded) {
            // A pane's header is narrower in one column, without the sheet's own button, and would fit beside the
            // sidebar again, where it then does not: it unfolds only in a wider window.
            gtk_widget_set_size_request(
                content.widget(), std::max(narrowestPane, gtk_widget_get_width(GTK_WIDGET(leaflet)) - sidebarWidth),
                -1);
            // Keys that were on an entry stay on it, or go into its pane when that is what one column shows.
            auto* root = gtk_widget_get_root(GTK_WIDGET(leaflet));
            auto* focus = root ? gtk_root_get_focus(root) : nullptr;
            const bool hadKeys = focus && gtk_widget_is_ancestor(focus, sidebar.widget());
            if (!state->hasChosen) {
                adw_leaflet_set_visible_child(leaflet, sidebar.widget());
                if (auto* selected = gtk_list_box_get_selected_row(box); selected && hadKeys)
                    gtk_widget_grab_focus(GTK_WIDGET(selected));
            } else if (hadKeys) {
                focusPane(content.widget());
            }
            return;
        }
        gtk_widget_set_size_request(content.widget(), narrowestPane, -1);
        // Two columns always show a pane, and the one whose entry is selected.
        if (auto* selected = gtk_list_box_get_selected_row(box); !selected)
            gtk_list_box_select_row(box, gtk_list_box_get_row_at_index(box, 0));
        else if (const auto index = static_cast<std::size_t>(gtk_list_box_row_get_index(selected));
                 state->shown != index)
            showPane(index);
    });
    g_object_set_data(G_OBJECT(view.widget()), ownHeadersKey, GINT_TO_POINTER(1));
    // In one column, each opening starts at the sidebar; in both, the keys start at its first entry.
    return view.style("split-view").keep(state).onAppear([state, leaflet, box, sidebar] {
        state->isFolded.set(adw_leaflet_get_folded(leaflet));
        if (*state->isFolded)
            adw_leaflet_set_visible_child(leaflet, sidebar.widget());
        else
            gtk_list_box_select_row(box, gtk_list_box_get_row_at_index(box, 0));
        state->firstFocus = Timer::once(0s, [box] {
            auto* selected = gtk_list_box_get_selected_row(box);
            gtk_widget_grab_focus(GTK_WIDGET(selected ? selected : gtk_list_box_get_row_at_index(box, 0)));
        });
    });
}

View DoneButton(LiveText title) {
    const auto button = Button(std::move(title), dismiss);
    g_object_set_data(G_OBJECT(button.widget()), dismissesKey, GINT_TO_POINTER(1));
    return button;
}

void pushScreen(View screen) {
    auto* stack = actingStack();
    if (!stack) {
        showSheet(std::move(screen));
        return;
    }
    removeLeftScreens(stack);
    const auto& chrome = *static_cast<StackChrome*>(g_object_get_data(G_OBJECT(stack), chromeKey));
    const auto page = withHeaderBar(screen, {IconButton("Back", Symbol("chevron.left"), popScreen)}, chrome);
    gtk_stack_add_child(stack, page.widget());
    show(stack, page.widget(), GTK_STACK_TRANSITION_TYPE_SLIDE_LEFT);
}

void popScreen() {
    auto* stack = actingStack();
    auto* current = stack ? gtk_stack_get_visible_child(stack) : nullptr;
    if (!current || !gtk_widget_get_prev_sibling(current))
        return;
    retire(current);
    show(stack, gtk_widget_get_prev_sibling(current), GTK_STACK_TRANSITION_TYPE_SLIDE_RIGHT);
    if (!gtk_stack_get_transition_running(stack))
        removeLeftScreens(stack);
}

} // namespace Harnwick::UI
