#pragma once

#include "Platform/Base/Subscription.h"

#include <functional>
#include <string>
#include <vector>

struct _GDBusConnection;

/// The desktop's search asking the program for results, as GNOME Shell does over D-Bus. Other desktops have no such
/// interface.
namespace Harnwick::SearchProvider {

constexpr const char* objectPath = "/app/harnwick/Harnwick/SearchProvider";

struct Result {
    std::string id;
    std::string name;
    std::string description;
};

struct Handlers {
    std::function<std::vector<std::string>(const std::vector<std::string>& terms)> search;
    /// What of the earlier results still matches the longer terms.
    std::function<std::vector<std::string>(const std::vector<std::string>& earlier,
                                           const std::vector<std::string>& terms)>
        narrow;
    /// Ids that are no longer known are left out.
    std::function<std::vector<Result>(const std::vector<std::string>& ids)> describe;
    std::function<void(const std::string& id)> activate;
    std::function<void(const std::vector<std::string>& terms)> launchSearch;
};

/// Answers on the application's own connection to the session bus, until the subscription ends.
Subscription exportOn(_GDBusConnection*, Handlers);

} // namespace Harnwick::SearchProvider
