#include "Features/AI/Prompt/SystemPrompts.h"

#include "Features/AI/Resources.h"
#include "Platform/Text/Text.h"

namespace Harnwick::SystemPrompts {

std::string_view assistant() {
    return Text::trimEnd(Resources::AssistantPrompt_txt());
}

std::string_view untrustedPreamble() {
    return Text::trimEnd(Resources::UntrustedPreamble_txt());
}

std::string_view sourceSelection() {
    return Text::trimEnd(Resources::SourceSelectionInstruction_txt());
}

} // namespace Harnwick::SystemPrompts
