#include "Core/Persistence/KeychainStore.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Secrets/Keyring.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::KeychainStore {

namespace {

/// What went wrong and what helps, in the words of this desktop, with the keyring's own code last for a report.
template <typename T>
Task<T> reportingAs(std::string_view outcome, Task<T> call) {
    try {
        co_return co_await call;
    } catch (const KeyringError& error) {
        throw HarnwickError::storage(
            fmt::format("The keyring is locked or missing, so the secret could not be {}. Unlock it, or install and "
                        "start a keyring such as GNOME Keyring, then try again. (Error {})",
                        outcome, error.code()));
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
    co_await reportingAs("stored", Keyring::write({std::move(service), std::move(account)}, std::move(secret)));
}

Task<> remove(std::string account, std::string service) {
    return reportingAs("removed", Keyring::remove({std::move(service), std::move(account)}));
}

} // namespace Harnwick::KeychainStore
