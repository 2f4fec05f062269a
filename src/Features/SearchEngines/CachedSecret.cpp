#include "Features/SearchEngines/CachedSecret.h"

#include "Core/Persistence/KeychainStore.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

Task<std::optional<std::string>> CachedSecret::load() {
    if (!isLoaded_) {
        const auto turn = co_await keyring_.lock();
        if (!isLoaded_)
            remember((co_await KeychainStore::get(account_)).value_or(""));
    }
    co_return value();
}

Task<> CachedSecret::store(std::string text) {
    const auto turn = co_await keyring_.lock();
    if (Text::isBlank(text))
        co_await KeychainStore::remove(account_);
    else
        co_await KeychainStore::set(std::string(Text::trim(text)), account_);
    remember(text);
}

void CachedSecret::remember(std::string_view text) {
    value_.set(Text::isBlank(text) ? std::nullopt : std::optional(std::string(Text::trim(text))));
    isLoaded_ = true;
}

} // namespace Harnwick
