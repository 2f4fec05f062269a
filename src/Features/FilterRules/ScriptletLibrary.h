#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

struct PageFilterBundle;

/// The page runtime of Runtime/, which applies a host's cosmetic filters and scriptlets. It belongs at the start of
/// every frame, in the page's own world.
namespace ScriptletLibrary {

/// Through this handler a frame on another host asks for its own rules.
inline constexpr const char* frameHandlerName = "hwkxFilters";

/// None for a scriptlet that is not built in.
std::optional<std::string_view> canonicalName(std::string_view written);

/// Whether the runtime tells the browser how much it has hidden and fixed.
enum class Report { none, counts };

std::string configurationJSON(const PageFilterBundle&, Report = Report::none);

/// The runtime, called with the bundle's configuration.
std::string source(const PageFilterBundle&, Report = Report::none);

} // namespace ScriptletLibrary
} // namespace Harnwick
