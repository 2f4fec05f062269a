#include "Features/Voice/VoiceCommand.h"

#include <array>
#include <utility>

namespace Harnwick {

namespace {

constexpr std::array names{
    std::pair{VoiceCommand::summarize, "summarize"},   std::pair{VoiceCommand::search, "search"},
    std::pair{VoiceCommand::compare, "compare"},       std::pair{VoiceCommand::newTab, "newTab"},
    std::pair{VoiceCommand::privateTab, "privateTab"}, std::pair{VoiceCommand::assistant, "assistant"},
    std::pair{VoiceCommand::unknown, "unknown"},
};

} // namespace

std::string_view titleOf(VoiceCommand command) {
    for (const auto& [each, name] : names) {
        if (each == command)
            return name;
    }
    return "unknown";
}

std::optional<VoiceCommand> voiceCommandNamed(std::string_view name) {
    for (const auto& [each, eachName] : names) {
        if (eachName == name)
            return each;
    }
    return std::nullopt;
}

} // namespace Harnwick
