#include "Platform/UI/Application.h"

#include "Platform/Text/Calendar.h"
#include "Platform/UI/Resources.h"
#include "Platform/UI/Style.h"
#include "Platform/UI/Widget.h"

#include <glib-unix.h>

#include <mutex>
#include <vector>

extern "C" void harnwick_icons_register_resource();

namespace Harnwick::UI::Application {
namespace {

std::function<void(_GDBusConnection*)> registeringOnBus;

/// Empty when it is gone.
std::filesystem::path currentFolder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path() : folder;
}

/// Times are shown with the desktop's clock, 12 or 24 hours, from the moment it changes; without its settings, with
/// the locale's.
void followDesktopClock() {
    constexpr const char* schemaName = "org.gnome.desktop.interface";
    constexpr const char* key = "clock-format";
    auto* source = g_settings_schema_source_get_default();
    const Handle<GSettingsSchema, g_settings_schema_unref> schema(
        source ? g_settings_schema_source_lookup(source, schemaName, TRUE) : nullptr);
    if (!schema || !g_settings_schema_has_key(schema.get(), key))
        return;
    static auto* const settings = g_settings_new(schemaName);
    const auto apply = [] {
        const auto chosen = takeString(g_settings_get_string(settings, key));
        Calendar::setClockFormat(chosen == "24h"   ? Calendar::ClockFormat::twentyFourHour
                                 : chosen == "12h" ? Calendar::ClockFormat::twelveHour
                                                   : Calendar::ClockFormat::locale);
    };
    apply();
    connect(settings, "changed::clock-format", [apply](const char*) { apply(); });
}

/// The toolkit draws an icon's picture on a worker thread. When every view of the icon is gone before that ends (a
/// window closed as it opened), the worker drops the icon's last reference and frees it there while the theme's cache
/// still lists it, and a look-up of the same icon on the main thread in that moment takes a reference to a freed
/// object: a crash, rare but seen. So every icon that the theme makes is kept for the life of the process, and the
/// theme finds it again for each later look-up of its name, size and scale; they are as many as the kinds of icon
/// shown. The icons of files, which the theme does not cache, are not kept.
void keepThemeIcons() {
    static void (*toolkitConstructed)(GObject*) = nullptr;
    static std::mutex lock;
    static std::vector<GObject*> kept;
    auto* type = G_OBJECT_CLASS(g_type_class_ref(GTK_TYPE_ICON_PAINTABLE));
    toolkitConstructed = std::exchange(type->constructed, [](GObject* icon) {
        toolkitConstructed(icon);
        const auto name = takeString([icon] {
            char* value = nullptr;
            g_object_get(icon, "icon-name", &value, nullptr);
            return value;
        }());
        if (name.empty())
            return;
        const std::scoped_lock held(lock);
        kept.push_back(G_OBJECT(g_object_ref(icon)));
    });
}

} // namespace
} // namespace Harnwick::UI::Application

// An application of libadwaita that lets the delegate export its objects before the bus name is taken.
struct HarnwickApplication {
    AdwApplication parent;
};
struct HarnwickApplicationClass {
    AdwApplicationClass parent;
};
G_DEFINE_TYPE(HarnwickApplication, harnwick_application, ADW_TYPE_APPLICATION)

static gboolean harnwick_application_dbus_register(GApplication* application, GDBusConnection* connection,
                                                   const char* path, GError** error) {
    if (!G_APPLICATION_CLASS(harnwick_application_parent_class)->dbus_register(application, connection, path, error))
        return FALSE;
    if (Harnwick::UI::Application::registeringOnBus)
        Harnwick::UI::Application::registeringOnBus(connection);
    return TRUE;
}

static void harnwick_application_class_init(HarnwickApplicationClass* type) {
    G_APPLICATION_CLASS(type)->dbus_register = harnwick_application_dbus_register;
}

static void harnwick_application_init(HarnwickApplication*) {}

namespace Harnwick::UI::Application {

int run(const char* id, const char* name, int argc, char** argv, Delegate delegate, Instances instances) {
    g_set_prgname(id);
    g_set_application_name(name);
    harnwick_icons_register_resource();
    keepThemeIcons();
    // Arguments are taken from the command line itself, because GIO's "open" rewrites addresses.
    const auto flags = instances == Instances::one
                           ? G_APPLICATION_HANDLES_COMMAND_LINE
                           : GApplicationFlags(G_APPLICATION_HANDLES_COMMAND_LINE | G_APPLICATION_NON_UNIQUE);
    registeringOnBus = delegate.registeringOnBus;
    const auto application = adopt(
        ADW_APPLICATION(g_object_new(harnwick_application_get_type(), "application-id", id, "flags", flags, nullptr)));
    g_object_set(application.get(), "register-session", instances == Instances::one, nullptr);

    const auto started = [&] {
        g_application_hold(G_APPLICATION(application.get()));
        gtk_window_set_default_icon_name(id);
        // Our icons are named and drawn to go with this theme, whichever the desktop uses.
        g_object_set(gtk_settings_get_default(), "gtk-icon-theme-name", "Adwaita", nullptr);
        useStyleSheet(Resources::Kit_css());
        followDesktopClock();
        const auto signalled = [](gpointer data) -> gboolean {
            static_cast<Delegate*>(data)->askedToQuit();
            return G_SOURCE_REMOVE;
        };
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            g_unix_signal_add(signal, signalled, &delegate);
        delegate.started();
    };
    connect(application.get(), "startup", started, G_CONNECT_AFTER);
    connect(application.get(), "command-line", [&](GApplicationCommandLine* line) -> int {
        int count = 0;
        const Handle<char*, g_strfreev> arguments(g_application_command_line_get_arguments(line, &count));
        // A second start's own folder, which the first process does not share.
        const char* folder = g_application_command_line_get_cwd(line);
        delegate.opened({arguments.get() + std::min(count, 1), arguments.get() + count},
                        folder ? std::filesystem::path(folder) : currentFolder());
        return 0;
    });
    connect(application.get(), "activate", [&] { delegate.opened({}, currentFolder()); });
    return g_application_run(G_APPLICATION(application.get()), argc, argv);
}

void quit() {
    g_application_quit(g_application_get_default());
}

} // namespace Harnwick::UI::Application
