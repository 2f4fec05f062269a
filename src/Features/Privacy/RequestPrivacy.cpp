#include "Features/Privacy/RequestPrivacy.h"

namespace Harnwick::RequestPrivacy {
namespace {

bool isSecure(const URL& url) {
    return url.scheme() == "https" || url.scheme() == "wss";
}

} // namespace

std::optional<std::string> referrer(std::string_view sent, const URL& destination) {
    const auto from = URL::parse(sent);
    if (!from || !from->isWeb())
        return std::nullopt;
    if (from->origin() == destination.origin())
        return std::string(sent);
    if (isSecure(*from) && !isSecure(destination))
        return std::nullopt;
    return from->origin() + '/';
}

} // namespace Harnwick::RequestPrivacy
