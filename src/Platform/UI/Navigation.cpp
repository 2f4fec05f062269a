#include "Platform/UI/Controls.h"
#include "Platform/UI/Presentation.h"
#include "Platform/UI/Widget.h"

namespace Harnwick::UI {
namespace {

constexpr const char* headerKey = "harnwick-header";
constexpr const char* stackStyle = "navigation-stack";

/// What a screen wants in its header bar.
struct Header {
    LiveText title;
    std::vector<View> leading;
    std::vector<View> trailing;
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

View withHeaderBar(const View& screen, const View& back, bool hasWindowButtons,
                   std::optional<bool> hasTrailingWindowButtons = std::nullopt) {
    auto header = std::exchange(headerOf(screen), {});
    header.leading.insert(header.leading.begin(), back);
    const auto bar = HeaderBar({.leading = std::move(header.leading),
                                .center = Heading(header.title, {.lines = 1, .isCentered = true}),
                                .trailing = std::move(header.trailing),
                                .hasLeadingWindowButtons = hasWindowButtons,
                                .hasTrailingWindowButtons = hasTrailingWindowButtons.value_or(hasWindowButtons)});
    const auto page = VStack(0, {bar, screen.expand()});
    return page.onAppear([title = header.title, widget = page.widget(), hasWindowButtons] {
        if (hasWindowButtons)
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
    const View view(GTK_WIDGET(g_object_new(GTK_TYPE_STACK, "hhomogeneous", FALSE, "vhomogeneous", FALSE, nullptr)));
    auto* stack = GTK_STACK(view.widget());
    gtk_stack_add_child(stack, withHeaderBar(root, {}, true).widget());
    on(view, stack, "notify::transition-running", [stack](GParamSpec*) {
        if (!gtk_stack_get_transition_running(stack))
            removeLeftScreens(stack);
    });
    return view.style(stackStyle).shortcut("<Alt>Left", popScreen);
}

View Panel(View screen, bool endsWindow) {
    return withHeaderBar(screen, {}, false, endsWindow);
}

void pushScreen(View screen) {
    auto* stack = actingStack();
    if (!stack) {
        showSheet(std::move(screen));
        return;
    }
    removeLeftScreens(stack);
    const auto page = withHeaderBar(screen, IconButton("Back", Symbol("chevron.left"), popScreen), true);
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
