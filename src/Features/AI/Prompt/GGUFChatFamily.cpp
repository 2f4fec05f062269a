#include "Features/AI/Prompt/GGUFChatFamily.h"

#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr GGUFChatFamily chatML{"<|im_start|>", "\n", "<|im_end|>\n",
                                "assistant",    true, {"<|im_end|>", "<|endoftext|>"}};
constexpr GGUFChatFamily llama3{
    "<|start_header_id|>", "<|end_header_id|>\n\n", "<|eot_id|>", "assistant", true, {"<|eot_id|>", "<|end_of_text|>"}};
constexpr GGUFChatFamily gemma{"<start_of_turn>", "\n", "<end_of_turn>\n", "model", false, {"<end_of_turn>", "<eos>"}};

} // namespace

const GGUFChatFamily& GGUFChatFamily::resolved(std::string_view modelID) {
    if (Text::containsIgnoringCase(modelID, "llama"))
        return llama3;
    return Text::containsIgnoringCase(modelID, "gemma") ? gemma : chatML;
}

std::string GGUFChatFamily::format(std::span<const ChatMessage> messages) const {
    std::string prompt;
    std::string waitingSystemText;
    const auto write = [&](std::string_view role, std::string_view text) {
        prompt += fmt::format("{}{}{}{}{}", roleOpening, role, roleClosing, text, turnClosing);
    };
    for (const auto& [role, text] : messages) {
        if (role == "assistant")
            write(assistantRole, text);
        else if (role != "system")
            write("user", std::exchange(waitingSystemText, {}) + text);
        else if (Text::isBlank(text))
            continue;
        else if (hasSystemRole)
            write("system", Text::trim(text));
        else
            waitingSystemText = fmt::format("{}\n\n", Text::trim(text));
    }
    return fmt::format("{}{}{}{}", prompt, roleOpening, assistantRole, roleClosing);
}

} // namespace Harnwick
