#pragma once

#include "Platform/Async/Task.h"

#include <optional>
#include <stdexcept>
#include <string>

namespace Harnwick {

/// There is no Secret Service, the keyring stayed locked, or the service refused.
class KeyringError : public std::runtime_error {
public:
    KeyringError(const char* message, int code) : std::runtime_error(message), code_(code) {}

    int code() const { return code_; }

private:
    int code_;
};

/// The desktop's Secret Service. A call may wait for the user to unlock it; failures throw `KeyringError`.
namespace Keyring {

struct Key {
    std::string service;
    std::string account;
};

/// None only when there is no such item: one that stays locked is a failure.
Task<std::optional<std::string>> read(Key);
/// Replaces any old value in one step.
Task<> write(Key, std::string secret);
/// A missing item is no failure.
Task<> remove(Key);

} // namespace Keyring

} // namespace Harnwick
