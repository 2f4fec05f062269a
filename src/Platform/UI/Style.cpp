#include "Platform/UI/Style.h"

#include "Platform/UI/Widget.h"

#include <fmt/format.h>

#include <set>

namespace Harnwick::UI {
namespace {

GtkCssProvider* addProvider() {
    const auto provider = adopt(gtk_css_provider_new());
    gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider.get()),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    return provider.get();
}

} // namespace

void useStyleSheet(std::string_view resource) {
    static std::set<const char*> added;
    if (added.insert(resource.data()).second)
        gtk_css_provider_load_from_data(addProvider(), resource.data(), std::ssize(resource));
}

void setThemeSheet(const std::string& css) {
    static auto* const provider = addProvider();
    gtk_css_provider_load_from_data(provider, css.data(), std::ssize(css));
}

void preferColorScheme(std::optional<ColorScheme> scheme) {
    const auto forced = scheme == ColorScheme::dark ? ADW_COLOR_SCHEME_FORCE_DARK : ADW_COLOR_SCHEME_FORCE_LIGHT;
    adw_style_manager_set_color_scheme(adw_style_manager_get_default(), scheme ? forced : ADW_COLOR_SCHEME_DEFAULT);
}

ColorScheme colorScheme() {
    auto* manager = adw_style_manager_get_default();
    static Revision changes;
    [[maybe_unused]] static const auto handler =
        connect(manager, "notify::dark", [](GParamSpec*) { changes.changed(); });
    changes.read();
    return adw_style_manager_get_dark(manager) ? ColorScheme::dark : ColorScheme::light;
}

void setReducesMotion(bool reduces) {
    if (reduces)
        g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    else
        gtk_settings_reset_property(gtk_settings_get_default(), "gtk-enable-animations");
}

std::string cssColor(Color color) {
    return fmt::format("rgba({:.0f}, {:.0f}, {:.0f}, {})", color.red * 255, color.green * 255, color.blue * 255,
                       color.alpha);
}

} // namespace Harnwick::UI
