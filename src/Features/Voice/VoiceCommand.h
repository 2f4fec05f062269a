#pragma once

#include <optional>
#include <string_view>

namespace Harnwick {

/// What a spoken or typed command asks the browser to do.
enum class VoiceCommand { summarize, search, compare, newTab, privateTab, assistant, unknown };

/// Its name, which is also its title.
std::string_view titleOf(VoiceCommand);
/// The command of exactly that name, letter case included.
std::optional<VoiceCommand> voiceCommandNamed(std::string_view);

} // namespace Harnwick
