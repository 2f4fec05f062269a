#include "Features/SearchEngines/KagiAuthService.h"

#include "Platform/Base/Containers.h"
#include "Platform/URL/Host.h"

namespace Harnwick {

bool KagiAuthService::accepts(const URL& url) {
    return url.scheme() == "https" && Host::isWithin(url.host(), domain);
}

URL KagiAuthService::signedURL(const URL& url) const {
    const auto& token = token_.value();
    if (!token || !accepts(url) || contains(mapped(url.queryItems(), &QueryItem::name), "token"))
        return url;
    const std::string query(url.query().value_or(""));
    return url.withQuery(query + (query.empty() ? "" : "&") + Query::build({{"token", *token}}));
}

} // namespace Harnwick
