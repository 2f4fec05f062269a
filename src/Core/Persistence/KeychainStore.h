#pragma once

#include "Platform/Async/Task.h"

#include <optional>
#include <string>

/// The browser's secrets, one for each account, in the desktop's keyring and nowhere else. A keyring that is
/// missing or stays locked makes each call throw `HarnwickError::storage`.
namespace Harnwick::KeychainStore {

inline constexpr const char* defaultService = "app.harnwick.ios";

/// None when there is no such item, or it is not text.
Task<std::optional<std::string>> get(std::string account, std::string service = defaultService);
/// None only when there is no such item.
Task<std::optional<std::string>> getBytes(std::string account, std::string service = defaultService);
/// After a failure the old secret is still there.
Task<> set(std::string secret, std::string account, std::string service = defaultService);
/// A missing item is no failure.
Task<> remove(std::string account, std::string service = defaultService);

} // namespace Harnwick::KeychainStore
