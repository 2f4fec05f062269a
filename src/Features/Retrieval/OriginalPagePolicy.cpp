#include "Features/Retrieval/OriginalPagePolicy.h"

#include "Core/Security/PaymentPagePrivacy.h"
#include "Features/FilterRules/MaintainedHostList.h"
#include "Features/Navigation/PrivacyNavigation.h"
#include "Platform/HTTP/HTTP.h"

namespace Harnwick::OriginalPagePolicy {

namespace {

bool isPublicName(std::string_view host) {
    static constexpr std::array reservedDomains = {"local", "localhost", "internal", "test", "invalid"};
    return MaintainedHostList::validHost(host) &&
           std::ranges::none_of(reservedDomains, [&](auto domain) { return Host::isWithin(host, domain); });
}

bool isPublicPage(const URL& url) {
    return !url.userInfo() && !url.hasIPAddress() && isPublicName(url.host()) &&
           !PrivacyNavigation::isLocalOrPrivateNetwork(url) && !PaymentPagePrivacy::blocksBackgroundRead(url);
}

Task<bool> hasPublicAddressesOnly(URL url) {
    const auto addresses = co_await orNone(HTTP::resolve(url.host()));
    co_return addresses && !addresses->empty() && std::ranges::all_of(*addresses, &IPAddress::isPublic);
}

} // namespace

bool allowed(const URL& url) {
    return url.scheme() == "https" && url.port().value_or(443) == 443 && isPublicPage(url);
}

Task<bool> resolvesPublicly(URL url) {
    co_return allowed(url) && co_await hasPublicAddressesOnly(url);
}

bool allowedOverHTTP(const URL& url) {
    const auto port = url.port();
    const bool onItsPort =
        (url.scheme() == "https" && port.value_or(443) == 443) || (url.scheme() == "http" && port.value_or(80) == 80);
    return onItsPort && isPublicPage(url);
}

Task<bool> resolvesPubliclyOverHTTP(URL url) {
    co_return allowedOverHTTP(url) && co_await hasPublicAddressesOnly(url);
}

} // namespace Harnwick::OriginalPagePolicy
