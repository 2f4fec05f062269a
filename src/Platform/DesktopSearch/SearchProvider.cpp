#include "Platform/DesktopSearch/SearchProvider.h"

#include <gio/gio.h>

#include <memory>

namespace Harnwick::SearchProvider {
namespace {

constexpr const char* introspection = R"(<node>
  <interface name="org.gnome.Shell.SearchProvider2">
    <method name="GetInitialResultSet"><arg type="as" name="terms" direction="in"/>
      <arg type="as" name="results" direction="out"/></method>
    <method name="GetSubsearchResultSet"><arg type="as" name="previous_results" direction="in"/>
      <arg type="as" name="terms" direction="in"/><arg type="as" name="results" direction="out"/></method>
    <method name="GetResultMetas"><arg type="as" name="identifiers" direction="in"/>
      <arg type="aa{sv}" name="metas" direction="out"/></method>
    <method name="ActivateResult"><arg type="s" name="identifier" direction="in"/>
      <arg type="as" name="terms" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
    <method name="LaunchSearch"><arg type="as" name="terms" direction="in"/>
      <arg type="u" name="timestamp" direction="in"/></method>
  </interface>
</node>)";

std::vector<std::string> strings(GVariant* array) {
    std::vector<std::string> values;
    GVariantIter iterator;
    g_variant_iter_init(&iterator, array);
    const char* value = nullptr;
    while (g_variant_iter_next(&iterator, "&s", &value))
        values.emplace_back(value);
    return values;
}

GVariant* stringArray(const std::vector<std::string>& values) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
    for (const auto& value : values)
        g_variant_builder_add(&builder, "s", value.c_str());
    return g_variant_builder_end(&builder);
}

GVariant* metas(const std::vector<Result>& results) {
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("aa{sv}"));
    for (const auto& result : results) {
        GVariantBuilder meta;
        g_variant_builder_init(&meta, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&meta, "{sv}", "id", g_variant_new_string(result.id.c_str()));
        g_variant_builder_add(&meta, "{sv}", "name", g_variant_new_string(result.name.c_str()));
        g_variant_builder_add(&meta, "{sv}", "description", g_variant_new_string(result.description.c_str()));
        g_variant_builder_add_value(&builder, g_variant_builder_end(&meta));
    }
    return g_variant_builder_end(&builder);
}

void answer(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
            GDBusMethodInvocation* invocation, gpointer data) {
    const auto& handlers = *static_cast<Handlers*>(data);
    const std::string_view name(method);
    GVariant* reply = nullptr;
    if (name == "GetInitialResultSet") {
        GVariant* terms = nullptr;
        g_variant_get(parameters, "(@as)", &terms);
        reply = g_variant_new("(@as)", stringArray(handlers.search(strings(terms))));
        g_variant_unref(terms);
    } else if (name == "GetSubsearchResultSet") {
        GVariant* earlier = nullptr;
        GVariant* terms = nullptr;
        g_variant_get(parameters, "(@as@as)", &earlier, &terms);
        reply = g_variant_new("(@as)", stringArray(handlers.narrow(strings(earlier), strings(terms))));
        g_variant_unref(earlier);
        g_variant_unref(terms);
    } else if (name == "GetResultMetas") {
        GVariant* ids = nullptr;
        g_variant_get(parameters, "(@as)", &ids);
        reply = g_variant_new("(@aa{sv})", metas(handlers.describe(strings(ids))));
        g_variant_unref(ids);
    } else if (name == "ActivateResult") {
        const char* id = nullptr;
        g_variant_get(parameters, "(&sasu)", &id, nullptr, nullptr);
        handlers.activate(id);
    } else if (name == "LaunchSearch") {
        GVariant* terms = nullptr;
        g_variant_get(parameters, "(@asu)", &terms, nullptr);
        handlers.launchSearch(strings(terms));
        g_variant_unref(terms);
    }
    g_dbus_method_invocation_return_value(invocation, reply);
}

} // namespace

Subscription exportOn(GDBusConnection* connection, Handlers handlers) {
    static GDBusNodeInfo* const node = g_dbus_node_info_new_for_xml(introspection, nullptr);
    static const GDBusInterfaceVTable table{.method_call = answer};
    auto held = std::make_unique<Handlers>(std::move(handlers));
    const auto id = g_dbus_connection_register_object(connection, objectPath, node->interfaces[0], &table, held.get(),
                                                      nullptr, nullptr);
    if (id == 0)
        return {};
    g_object_ref(connection);
    return Subscription::endingWith([connection, id, held = std::shared_ptr<Handlers>(std::move(held))] {
        g_dbus_connection_unregister_object(connection, id);
        g_object_unref(connection);
    });
}

} // namespace Harnwick::SearchProvider
