#pragma once

#include "Features/FilterLists/RuleListStore.h"
#include "Platform/HTTP/HTTP.h"

namespace Harnwick {

class UserDefaults;

/// What the keepers of downloaded lists work with.
struct ListServices {
    UserDefaults& defaults;
    RuleListStore& store;
    /// Each keeps its files below this folder.
    Path directory;
    std::function<Task<HTTPResponse>(HTTPRequest)> fetch = HTTP::fetch;
};

/// A request that says nothing about the user and follows no redirect.
inline HTTPRequest listRequest(URL url, std::size_t maximumBytes, Duration timeLimit) {
    return {
        .url = std::move(url),
        .headers = {{"User-Agent", "Veltrose-Protection-Lists/1"}},
        .idleTimeout = 30s,
        .totalTimeout = timeLimit,
        .maximumBodySize = maximumBytes,
    };
}

} // namespace Harnwick
