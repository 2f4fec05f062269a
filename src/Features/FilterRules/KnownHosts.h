#pragma once

#include "Platform/URL/URL.h"

#include <vector>

/// The advertising and tracking hosts that are built in. An entry, in lower case, is a host with its subdomains, or
/// "host/path" for that path and what lies below it.
namespace Harnwick::KnownHosts {

const std::vector<std::string>& adHosts();
const std::vector<std::string>& trackerHosts();

bool matchesAd(const URL&);
bool matchesTracker(const URL&);
bool matches(const URL&);

bool containsHost(const URL&, const std::vector<std::string>& entries);

/// The engine's rules that block the entries, as pages too.
std::string encodedBlockList(const std::vector<std::string>& entries);

} // namespace Harnwick::KnownHosts
