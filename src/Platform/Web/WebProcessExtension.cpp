#include "Platform/Web/WebProcessExtension.h"

#include "Platform/GLib/GSignal.h"

#include <webkit/webkit.h>

#include <utility>

namespace Harnwick::WebProcessExtension {
namespace {

Settings current;
std::string key;

GVariant* variantOf(const Settings& settings) {
    return g_variant_new(settingsType, settings.signalsGlobalPrivacyControl);
}

GVariant* initializationOf(const Settings& settings) {
    return g_variant_new(initializationType, settings.signalsGlobalPrivacyControl, key.c_str());
}

std::string randomKey() {
    std::string made;
    for (int part = 0; part < 2; ++part) {
        gchar* uuid = g_uuid_string_random();
        made += uuid;
        g_free(uuid);
    }
    return made;
}

} // namespace

const std::string& tokenKey() {
    return key;
}

void load(const std::filesystem::path& folder, const Settings& settings) {
    current = settings;
    key = randomKey();
    auto* context = webkit_web_context_get_default();
    webkit_web_context_set_web_process_extensions_directory(context, folder.c_str());
    webkit_web_context_add_path_to_sandbox(context, folder.c_str(), true);
    // Asked for each process that starts, so that it begins with what holds then.
    connect(context, "initialize-web-process-extensions", [context] {
        webkit_web_context_set_web_process_extensions_initialization_user_data(context, initializationOf(current));
    });
}

void apply(const Settings& settings) {
    if (std::exchange(current, settings) == settings)
        return;
    auto* message = webkit_user_message_new(settingsMessage, variantOf(settings));
    webkit_web_context_send_message_to_all_extensions(webkit_web_context_get_default(), message);
}

} // namespace Harnwick::WebProcessExtension
