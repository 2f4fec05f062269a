#include "Core/Persistence/KeychainStore.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Secrets/Keyring.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::KeychainStore {

namespace {

template <typename T>
Task<T> reportingAs(std::string_view operation, Task<T> call) {
    try {
        co_return co_await call;
    } catch (const KeyringError& error) {
        throw HarnwickError::storage(fmt::format("Keychain {} failed ({}).", operation, error.code()));
    }
}

} // namespace

Task<std::optional<std::string>> get(std::string account, std::string service) {
    auto secret = co_await getBytes(std::move(account), std::move(service));
    co_return secret&& Text::isValidUTF8(*secret) ? secret : std::nullopt;
}

Task<std::optional<std::string>> getBytes(std::string account, std::string service) {
    return reportingAs("read", Keyring::read({std::move(service), std::move(account)}));
}

Task<> set(std::string secret, std::string account, std::string service) {
    if (!Text::isValidUTF8(secret))
        throw HarnwickError::storage("Could not encode secret.");
    co_await reportingAs("write", Keyring::write({std::move(service), std::move(account)}, std::move(secret)));
}

Task<> remove(std::string account, std::string service) {
    return reportingAs("delete", Keyring::remove({std::move(service), std::move(account)}));
}

} // namespace Harnwick::KeychainStore
