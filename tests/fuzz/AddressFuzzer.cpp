#include "Core/Security/Hosts.h"
#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Security/URLValidator.h"
#include "Features/Navigation/PrivacyNavigation.h"
#include "Require.h"

using namespace Harnwick;

namespace {

void checkValidation(std::string_view text) {
    const auto url = URLValidator::url(text);
    if (!url)
        return;
    require(URLValidator::isWebAddress(*url) && URLValidator::url(url->string()) == url);

    const auto root = URLValidator::automaticSite(url);
    require(root && root->origin() == url->origin() && root->path() == "/" && !root->query() && !root->fragment());
}

void checkCleaning(const URL& url) {
    const auto cleaned = PrivacyNavigation::sanitize(url, {});
    require(cleaned.rewrites.empty() == (cleaned.url == url));
    require(url.isWeb() ? cleaned.url.isWeb() : cleaned.url == url);
    require(url.userInfo() || !cleaned.url.userInfo());
    require(PrivacyNavigation::stripTrackingParameters(cleaned.url) == cleaned.url);
    require(!PrivacyNavigation::upgradedHTTPS(cleaned.url));

    // Only unwrapping may lead to another host.
    const auto sameHost = PrivacyNavigation::sanitize(url, {.debounceRedirects = false, .deAMP = false});
    require(sameHost.url.host() == url.host());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkValidation(text);
    Hosts::registrableDomain(text);
    if (const auto url = URL::parse(text)) {
        checkCleaning(*url);
        URLValidator::isAllowedNavigation(*url);
        PaymentPagePrivacy::blocksBackgroundRead(*url);
    }
    return 0;
}
