#pragma once

#include "Platform/URL/URL.h"

#include <vector>

/// A list of advertising and tracking servers that an outside party keeps, in the format of a hosts file.
namespace Harnwick::MaintainedHostList {

inline constexpr std::string_view name = "Peter Lowe’s ad and tracking server list";
inline constexpr std::size_t maximumBytes = 1'000'000;

URL source();
URL homepage();

/// In lower case, sorted and without repeats. None when any line is unacceptable, and for too few or too many hosts.
std::optional<std::vector<std::string>> parse(std::string_view text, std::size_t minimumCount = 500);

/// Whether this is a name in lower case that could be on the internet; an address is not.
bool validHost(std::string_view);

/// The name of the rule list that blocks these hosts.
std::string identifier(const std::vector<std::string>& hosts);

} // namespace Harnwick::MaintainedHostList
