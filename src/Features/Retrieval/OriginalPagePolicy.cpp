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

} // namespace

bool allowed(const URL& url) {
    return url.scheme() == "https" && !url.userInfo() && url.port().value_or(443) == 443 && !url.hasIPAddress() &&
           isPublicName(url.host()) && !PrivacyNavigation::isLocalOrPrivateNetwork(url) &&
           !PaymentPagePrivacy::blocksBackgroundRead(url);
}

Task<bool> resolvesPublicly(URL url) {
    if (!allowed(url))
        co_return false;
    const auto addresses = co_await orNone(HTTP::resolve(url.host()));
    co_return addresses && !addresses->empty() && std::ranges::all_of(*addresses, &IPAddress::isPublic);
}

} // namespace Harnwick::OriginalPagePolicy
