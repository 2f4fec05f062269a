#pragma once

#include "Features/SearchEngines/CachedSecret.h"
#include "Platform/URL/URL.h"

namespace Harnwick {

/// Keeps the user's Kagi session token and adds it to Kagi's own addresses. The process has one.
class KagiAuthService {
public:
    static constexpr std::string_view account = "kagi-session-token";
    static constexpr std::string_view domain = "kagi.com";

    Task<std::optional<std::string>> storedToken() { return token_.load(); }
    /// Blank text removes the token.
    Task<> setToken(std::string text) { return token_.store(std::move(text)); }

    /// Whether `url` may carry the token: it is Kagi's, and encrypted.
    static bool accepts(const URL& url);
    /// Never waits for the keyring, so it signs only once `storedToken()` or `setToken()` has finished.
    URL signedURL(const URL& url) const;

private:
    CachedSecret token_{account};
};

} // namespace Harnwick
