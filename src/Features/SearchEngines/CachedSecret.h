#pragma once

#include "Platform/Async/Concurrent.h"
#include "Platform/Observation/Observable.h"

#include <string>

namespace Harnwick {

/// A key of the user's that lives in the keyring and is remembered once read, because the keyring may take any
/// time to answer. The process has one for each account, which all windows share.
class CachedSecret : Pinned {
public:
    explicit CachedSecret(std::string_view account) : account_(account) {}

    /// Observable. None when there is no secret, and until `load()` has finished.
    const std::optional<std::string>& value() const { return value_.get(); }

    /// Reads the keyring unless that has been done. A failure is thrown, and the next call tries again.
    Task<std::optional<std::string>> load();
    /// Keeps the trimmed text, or removes the secret when that is empty.
    Task<> store(std::string text);

private:
    void remember(std::string_view text);

    std::string account_;
    Observable<std::optional<std::string>> value_;
    bool isLoaded_ = false;
    AsyncMutex keyring_;
};

} // namespace Harnwick
