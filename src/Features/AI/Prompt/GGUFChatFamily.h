#pragma once

#include "Platform/Inference/LanguageModel.h"

#include <array>

namespace Harnwick {

/// The chat template for a model whose file has none that llama.cpp knows, and the texts that end its answers.
struct GGUFChatFamily {
    std::string_view roleOpening;
    std::string_view roleClosing;
    std::string_view turnClosing;
    std::string_view assistantRole;
    /// Without one, the system text leads the user's first turn.
    bool hasSystemRole;
    std::array<std::string_view, 2> stopSequences;

    static const GGUFChatFamily& resolved(std::string_view modelID);

    /// Ends in an open turn of the assistant.
    std::string format(std::span<const ChatMessage> messages) const;
};

} // namespace Harnwick
