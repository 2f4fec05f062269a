#include "Features/Privacy/FingerprintProtection.h"

#include "Core/Security/Hosts.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Privacy/Resources.h"
#include "Platform/Base/Random.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Encoding.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

constexpr std::size_t keySize = 32;
constexpr std::size_t seedSize = 16;

} // namespace

FingerprintProtection::FingerprintProtection(const SettingsStore& settings)
    : settings_(settings), sessionKey_(Random::bytes(keySize)), privateSessionKey_(Random::bytes(keySize)) {}

std::optional<std::string> FingerprintProtection::userScript(std::string_view host, bool isPrivate) const {
    if (!settings_.fingerprintProtection.get())
        return std::nullopt;
    return fmt::format(R"({}({{"seed":"{}"}});)", Resources::FingerprintNoise_js(), seed(host, isPrivate));
}

std::string FingerprintProtection::seed(std::string_view host, bool isPrivate) const {
    const std::string site = Hosts::registrableDomain(host).value_or(std::string(host));
    const std::string code = SHA256::authenticationCode(site, isPrivate ? privateSessionKey_ : sessionKey_);
    return Hex::encode(code.substr(0, seedSize));
}

void FingerprintProtection::rotate(bool privateOnly) {
    privateSessionKey_ = Random::bytes(keySize);
    if (!privateOnly)
        sessionKey_ = Random::bytes(keySize);
    generation_.update([](int& generation) { ++generation; });
}

std::string_view FingerprintReduction::globalPrivacyControlScript() {
    return Resources::GlobalPrivacyControl_js();
}

std::string_view FingerprintReduction::referrerPolicyScript() {
    return Resources::ReferrerPolicy_js();
}

} // namespace Harnwick
