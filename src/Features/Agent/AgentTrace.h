#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

/// A developer's log of the agent's work, switched on by "hwkx.agentTrace" as the program starts. It lives in the
/// user's own cache folder, never in a shared one where another user could plant a link in its place.
namespace Harnwick::AgentTrace {

/// Fixes the file once a process; later calls change nothing.
void configure(std::optional<std::filesystem::path> file);
/// One line with the time in UTC. Any thread; a failure is passed over.
void write(std::string_view message);

} // namespace Harnwick::AgentTrace
