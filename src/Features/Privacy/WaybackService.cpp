#include "Features/Privacy/WaybackService.h"

#include "Core/Security/URLValidator.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Platform/Base/Containers.h"
#include "Platform/JSON/JSON.h"

namespace Harnwick::WaybackService {

namespace {

constexpr std::string_view snapshotHost = "web.archive.org";
constexpr int unavailableStatuses[] = {404, 408, 410, 451, 500, 502, 503, 504, 509, 520, 521, 523, 524, 525, 526};

} // namespace

URL availabilityEndpoint() {
    return URL("https://archive.org/wayback/available");
}

bool isUnavailableStatus(int status) {
    return contains(unavailableStatuses, status);
}

Task<std::optional<URL>> snapshotURL(URL page, URL endpoint) {
    const HTTPResponse response = co_await PrivateHTTP::session().fetch(
        {.url = endpoint.withQuery("url=" + Percent::encode(page.string())), .idleTimeout = 10s, .totalTimeout = 60s});
    co_return response.isSuccess() ? parseSnapshot(response.body) : std::nullopt;
}

std::optional<URL> parseSnapshot(std::string_view body) {
    const JSON answer = parseJSON(body).value_or(JSON());
    const JSON& closest = memberOf(memberOf(answer, "archived_snapshots"), "closest");
    const auto snapshot = memberAs<URL>(closest, "url");
    if (memberAs<bool>(closest, "available") != true || !snapshot)
        return std::nullopt;
    if (!URLValidator::isWebAddress(*snapshot) || snapshot->rawHost() != snapshotHost)
        return std::nullopt;
    return snapshot->withScheme("https");
}

} // namespace Harnwick::WaybackService
