#include "Platform/UI/Presentation.h"

#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Widget.h"
#include "Platform/UI/WindowFrame.h"

namespace Harnwick::UI {
namespace {

/// Opens a window over `parent`, which calls `closed` when the user closes it. Ending the subscription closes it.
using Presenter = std::function<Subscription(GtkWindow* parent, Action closed)>;

Subscription presentSheet(GtkWindow* parent, const View& screen, Size size, Action closed) {
    constexpr int gap = 24;
    const View sheet(adw_window_new());
    auto* window = GTK_WINDOW(sheet.widget());
    const auto fitting = [](int wanted, int available) {
        return available > 0 ? std::min(wanted, available - gap) : wanted;
    };
    gtk_window_set_default_size(window, fitting(size.width, gtk_widget_get_width(GTK_WIDGET(parent))),
                                fitting(size.height, gtk_widget_get_height(GTK_WIDGET(parent))));
    adw_window_set_content(ADW_WINDOW(window), WindowFrame::around(NavigationStack(screen)).widget());

    auto* keys = addController(sheet, gtk_shortcut_controller_new());
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_shortcut_trigger_parse_string("Escape|<Control>w"), gtk_named_action_new("window.close")));
    on(sheet, window, "close-request", [closed = std::move(closed)]() -> gboolean {
        closed();
        return TRUE;
    });
    return WindowFrame::presentModal(sheet.style("sheet"), parent);
}

/// The text that a button shows, without its mnemonic marks.
std::string shownText(GtkWidget* widget) {
    if (GTK_IS_LABEL(widget))
        return copyString(gtk_label_get_text(GTK_LABEL(widget)));
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (auto text = shownText(child); !text.empty())
            return text;
    }
    return {};
}

/// A message's buttons are both named and labelled by what they show, which GTK 4.8 gives a screen reader twice, as
/// "OK OK": each keeps its name alone. What the message holds besides, `content`, names its own controls.
void nameButtonsOnce(GtkWidget* widget, GtkWidget* content) {
    for (auto* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child)) {
        if (child == content)
            continue;
        if (GTK_IS_BUTTON(child)) {
            const auto text = shownText(child);
            gtk_accessible_reset_relation(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_RELATION_LABELLED_BY);
            gtk_accessible_update_property(GTK_ACCESSIBLE(child), GTK_ACCESSIBLE_PROPERTY_LABEL, text.c_str(), -1);
        } else {
            nameButtonsOnce(child, content);
        }
    }
}

Subscription presentAlert(GtkWindow* parent, Alert alert, Action closed) {
    using Role = AlertButton::Role;
    constexpr std::size_t longestMessage = 1200;
    const auto message = Text::repaired(Text::prefix(alert.message, longestMessage));
    const View view(adw_message_dialog_new(parent, Text::repaired(alert.title).c_str(), message.c_str()));
    auto* dialog = ADW_MESSAGE_DIALOG(view.widget());
    if (alert.content)
        adw_message_dialog_set_extra_child(dialog, alert.content.widget());

    if (alert.buttons.empty())
        alert.buttons.push_back({.title = tr("OK"), .role = Role::cancel});
    // On this desktop the way out comes first.
    std::ranges::stable_partition(alert.buttons, [](const auto& button) { return button.role == Role::cancel; });
    for (std::size_t index = 0; index < alert.buttons.size(); ++index) {
        const auto& button = alert.buttons[index];
        const auto id = std::to_string(index);
        adw_message_dialog_add_response(dialog, id.c_str(),
                                        Text::replaceAll(Text::repaired(button.title), "_", "__").c_str());
        if (button.role == Role::cancel)
            adw_message_dialog_set_close_response(dialog, id.c_str());
        if (button.role == Role::cancel || button.role == Role::suggested)
            adw_message_dialog_set_default_response(dialog, id.c_str());
        if (button.role == Role::suggested || button.role == Role::destructive)
            adw_message_dialog_set_response_appearance(
                dialog, id.c_str(), button.role == Role::suggested ? ADW_RESPONSE_SUGGESTED : ADW_RESPONSE_DESTRUCTIVE);
    }
    nameButtonsOnce(view.widget(), alert.content.widget());
    on(view, dialog, "response", [parent, buttons = std::move(alert.buttons), closed = std::move(closed)](char* id) {
        if (const auto index = Text::toInteger(id))
            perform(GTK_WIDGET(parent), buttons[*index].action);
        closed();
    });
    return WindowFrame::presentModal(view, parent);
}

/// Keeps a window open over `anchor` while a flag is set and the anchor is on the screen.
View presentWhile(const View& anchor, Binding<bool> isShown, Presenter present) {
    struct State {
        Observable<bool> isAnchorShown;
        Revision closings;
        Subscription window;
        bool wasClosed = false;
    };
    const auto state = std::make_shared<State>();
    const auto closed = [weak = std::weak_ptr(state), isShown] {
        if (const auto state = weak.lock(); state && !std::exchange(state->wasClosed, true)) {
            isShown.set(false);
            state->closings.changed();
        }
    };
    anchor.keep(effect([=, widget = anchor.widget()] {
        state->closings.read();
        const bool isWanted = isShown() && *state->isAnchorShown;
        untracked([&] {
            if (std::exchange(state->wasClosed, false) || !isWanted)
                state->window.reset();
            if (auto* root = gtk_widget_get_root(widget); root && isWanted && !state->window)
                state->window = present(GTK_WINDOW(root), closed);
        });
    }));
    return anchor.onAppear([state] { state->isAnchorShown.set(true); });
}

/// Opens a window once. It ends with the window of the acting control, which itself may be a row that goes.
void presentOnce(const Presenter& present) {
    auto* window = actingWindow();
    if (!window)
        return;
    const auto open = std::make_shared<Subscription>();
    *open = present(window, [weak = std::weak_ptr(open)] {
        MainLoop::post([weak] {
            if (const auto open = weak.lock())
                open->reset();
        });
    });
    WindowFrame::of(window).keep(open);
}

} // namespace

View View::sheet(Binding<bool> isShown, ViewBuilder screen, Size size) const {
    return presentWhile(*this, std::move(isShown),
                        [screen = std::move(screen), size](GtkWindow* parent, Action closed) {
                            return presentSheet(parent, screen(), size, std::move(closed));
                        });
}

View View::alert(Binding<bool> isShown, std::function<Alert()> build) const {
    return presentWhile(*this, std::move(isShown), [build = std::move(build)](GtkWindow* parent, Action closed) {
        return presentAlert(parent, build(), std::move(closed));
    });
}

Alert confirmation(std::string title, std::string message, std::string actionTitle, Action action) {
    return {.title = std::move(title),
            .message = std::move(message),
            .buttons = {{.title = "Cancel", .role = AlertButton::Role::cancel},
                        {std::move(actionTitle), std::move(action), AlertButton::Role::destructive}}};
}

void dismiss() {
    if (auto* window = actingWindow(); window && gtk_window_get_transient_for(window))
        gtk_window_close(window);
}

void showAlert(Alert alert) {
    presentOnce([&](GtkWindow* parent, Action closed) { return presentAlert(parent, alert, std::move(closed)); });
}

void showSheet(View screen, Size size) {
    presentOnce(
        [&](GtkWindow* parent, Action closed) { return presentSheet(parent, screen, size, std::move(closed)); });
}

void showToast(const std::string& text, const std::string& topic) {
    if (auto* window = actingWindow())
        WindowFrame::addToast(window, text, topic);
}

void withdrawToasts(const std::string& topic) {
    WindowFrame::withdrawTopic(topic);
}

ProgressToast::ProgressToast(std::string topic, const std::string& text) : topic_(std::move(topic)) {
    auto* window = actingWindow();
    if (!window)
        return;
    auto* weak = new GWeakRef;
    g_weak_ref_init(weak, window);
    window_ = std::shared_ptr<void>(weak, [](void* reference) {
        g_weak_ref_clear(static_cast<GWeakRef*>(reference));
        delete static_cast<GWeakRef*>(reference);
    });
    toast_ = std::shared_ptr<void>(g_object_ref(WindowFrame::addToast(window, text, topic_, true)), g_object_unref);
}

ProgressToast::~ProgressToast() {
    if (toast_)
        WindowFrame::withdrawToast(G_OBJECT(toast_.get()));
}

void ProgressToast::finish(const std::string& text, bool isFailure) {
    const auto toast = std::exchange(toast_, nullptr);
    const auto shown = adopt(window_ ? GTK_WINDOW(g_weak_ref_get(static_cast<GWeakRef*>(window_.get()))) : nullptr);
    auto* window = shown ? shown.get() : actingWindow();
    if (!window)
        return;
    if (!toast || WindowFrame::isCurrentToast(G_OBJECT(toast.get()))) {
        // Where a sheet has opened over the window since, the answer goes to the sheet.
        if (toast)
            WindowFrame::withdrawToast(G_OBJECT(toast.get()));
        WindowFrame::addToast(window, text, topic_);
    } else if (isFailure) {
        WindowFrame::addToast(window, text);
    }
}

} // namespace Harnwick::UI
