#include "Platform/Web/ContentRuleList.h"

#include "Platform/GLib/GAsync.h"

#include <webkit/webkit.h>

namespace Harnwick {

namespace {

using Store = std::shared_ptr<WebKitUserContentFilterStore>;

Task<ContentRuleList> compileList(Store store, std::string identifier, std::string rulesJSON) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        const auto source = adoptGBytes(std::exchange(rulesJSON, {}));
        webkit_user_content_filter_store_save(store.get(), identifier.c_str(), source.get(), call.cancellable,
                                              call.callback, call.data);
    });
    try {
        co_return ContentRuleList(checked(webkit_user_content_filter_store_save_finish, store.get(), result.get()));
    } catch (const GLibError& error) {
        // The engine has one code for bad rules and for a failed write; only its untranslated text tells them apart.
        if (std::string_view(error.what()).starts_with("Unspecified error"))
            throw;
        throw RulesRejected();
    }
}

Task<ContentRuleList> loadList(Store store, std::string identifier) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_user_content_filter_store_load(store.get(), identifier.c_str(), call.cancellable, call.callback,
                                              call.data);
    });
    co_return ContentRuleList(checked(webkit_user_content_filter_store_load_finish, store.get(), result.get()));
}

Task<> removeList(Store store, std::string identifier) {
    co_await awaitGIO([&](GAsyncCall call) {
        webkit_user_content_filter_store_remove(store.get(), identifier.c_str(), call.cancellable, call.callback,
                                                call.data);
    });
}

Task<std::vector<std::string>> fetchIdentifiers(Store store) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_user_content_filter_store_fetch_identifiers(store.get(), call.cancellable, call.callback, call.data);
    });
    const Handle<char*, g_strfreev> names(
        webkit_user_content_filter_store_fetch_identifiers_finish(store.get(), result.get()));
    std::vector<std::string> identifiers;
    for (char** name = names.get(); name && *name; ++name)
        identifiers.emplace_back(*name);
    co_return identifiers;
}

} // namespace

ContentRuleList::ContentRuleList(WebKitUserContentFilter* adopted)
    : filter_(adopted, webkit_user_content_filter_unref) {}

std::string ContentRuleList::identifier() const {
    return webkit_user_content_filter_get_identifier(filter_.get());
}

ContentRuleListStore::ContentRuleListStore(const std::filesystem::path& folder)
    : store_(webkit_user_content_filter_store_new(folder.c_str()), g_object_unref) {}

Task<ContentRuleList> ContentRuleListStore::compile(std::string identifier, std::string rulesJSON) const {
    return compileList(store_, std::move(identifier), std::move(rulesJSON));
}

Task<std::optional<ContentRuleList>> ContentRuleListStore::lookUp(std::string identifier) const {
    return orNone(loadList(store_, std::move(identifier)));
}

Task<> ContentRuleListStore::remove(std::string identifier) const {
    return removeList(store_, std::move(identifier));
}

Task<std::vector<std::string>> ContentRuleListStore::identifiers() const {
    return fetchIdentifiers(store_);
}

} // namespace Harnwick
