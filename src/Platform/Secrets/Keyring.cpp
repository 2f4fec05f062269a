#include "Platform/Secrets/Keyring.h"

#include "Platform/GLib/GAsync.h"
#include "Platform/Text/Text.h"

#include <libsecret/secret.h>

namespace Harnwick::Keyring {
namespace {

using SecretHandle = Handle<SecretValue, secret_value_unref>;

const SecretSchema schema{
    .name = "app.harnwick.Secret",
    .flags = SECRET_SCHEMA_DONT_MATCH_NAME,
    .attributes = {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

Handle<GHashTable, g_hash_table_unref> attributesOf(const Key& key) {
    return Handle<GHashTable, g_hash_table_unref>(
        secret_attributes_build(&schema, "service", key.service.c_str(), "account", key.account.c_str(), nullptr));
}

template <typename Finish, typename... Arguments>
auto finished(Finish finish, Arguments... arguments) {
    try {
        return checked(finish, arguments...);
    } catch (const GLibError& error) {
        throw KeyringError(error.what(), error.code());
    }
}

/// The user has not unlocked the keyring, and asking again would not help.
class Locked : public KeyringError {
public:
    Locked() : KeyringError("The keyring is locked.", SECRET_ERROR_IS_LOCKED) {}
};

[[noreturn]] void throwLocked() {
    throw Locked();
}

/// A keyring that was started again knows nothing of the session that libsecret opened with the old one, and
/// every call would fail until the browser quits. So a failure drops the connection and tries once more.
template <typename T>
Task<T> reconnectingOnce(std::function<Task<T>()> attempt) {
    for (bool isRetry = false;; isRetry = true) {
        try {
            co_return co_await attempt();
        } catch (const Locked&) {
            throw;
        } catch (const KeyringError&) {
            if (isRetry)
                throw;
        }
        secret_service_disconnect();
    }
}

/// Unlike a plain look-up, this tells a missing item from one whose prompt was dismissed.
Task<GRef<SecretItem>> findUnlocked(Key key) {
    constexpr auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        secret_service_search(nullptr, &schema, attributesOf(key).get(), flags, call.cancellable, call.callback,
                              call.data);
    });
    GList* items = finished(secret_service_search_finish, nullptr, result.get());
    GRef item(items ? SECRET_ITEM(items->data) : nullptr);
    g_list_free_full(items, g_object_unref);
    if (item && !SecretHandle(secret_item_get_secret(item.get()))) {
        if (secret_item_get_locked(item.get()))
            throwLocked();
        throw KeyringError("The keyring did not hand out the secret.", SECRET_ERROR_PROTOCOL);
    }
    co_return item;
}

Task<std::optional<std::string>> readOnce(Key key) {
    const auto item = co_await findUnlocked(std::move(key));
    if (!item)
        co_return std::nullopt;
    const SecretHandle secret(secret_item_get_secret(item.get()));
    gsize length = 0;
    const char* bytes = secret_value_get(secret.get(), &length);
    co_return std::string(bytes, length);
}

Task<> writeOnce(Key key, std::string secret) {
    const char* type = Text::repaired(secret) == secret ? "text/plain" : "application/octet-stream";
    const SecretHandle value(secret_value_new(secret.data(), std::ssize(secret), type));
    const auto label = "Harnwick: " + key.account;
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        secret_service_store(nullptr, &schema, attributesOf(key).get(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                             value.get(), call.cancellable, call.callback, call.data);
    });
    if (!finished(secret_service_store_finish, nullptr, result.get()))
        throwLocked();
}

Task<> removeOnce(Key key) {
    const auto item = co_await findUnlocked(std::move(key));
    if (!item)
        co_return;
    const auto result = co_await awaitGIO(
        [&](GAsyncCall call) { secret_item_delete(item.get(), call.cancellable, call.callback, call.data); });
    if (!finished(secret_item_delete_finish, item.get(), result.get()))
        throwLocked();
}

} // namespace

Task<std::optional<std::string>> read(Key key) {
    return reconnectingOnce<std::optional<std::string>>([key] { return readOnce(key); });
}

Task<> write(Key key, std::string secret) {
    return reconnectingOnce<void>([key, secret] { return writeOnce(key, secret); });
}

Task<> remove(Key key) {
    return reconnectingOnce<void>([key] { return removeOnce(key); });
}

} // namespace Harnwick::Keyring
