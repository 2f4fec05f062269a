#pragma once

#include "Platform/Inference/ControlMarkers.h"
#include "Platform/Inference/Handles.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace Harnwick {

using ModelToken = int32_t;

struct ChatMessage {
    std::string role;
    std::string text;

    bool operator==(const ChatMessage&) const = default;
};

/// The weights and vocabulary of one GGUF file. Every call may take long: use it through `LlamaCppRuntime`.
class LanguageModel {
public:
    /// Tries the GPU, then the processor. Null when the file is no model that llama.cpp can run.
    static std::unique_ptr<LanguageModel> load(const std::filesystem::path& file);

    bool isOnGPU() const { return isOnGPU_; }

    /// Makes `text` safe to put into a prompt: nothing in the result is read as a control token or ends it early.
    std::string defuse(std::string_view text) const;

    /// The prompt that the file's own chat template makes of `messages`, ending in an open turn of the assistant.
    /// Nothing when llama.cpp does not know the template.
    std::optional<std::string> applyChatTemplate(std::span<const ChatMessage> messages) const;

    /// Spellings of control tokens in `prompt` become those tokens.
    std::vector<ModelToken> tokenize(std::string_view prompt) const;

    /// Empty for a control token. May start or end in the middle of a character.
    std::string bytesOf(ModelToken token) const;

    bool endsGeneration(ModelToken token) const;

private:
    friend class ModelContext;
    friend class TokenSampler;

    LanguageModel(Llama::Owned<llama_model> model, bool isOnGPU);

    Llama::Owned<llama_model> model_;
    ControlMarkers controlTokens_;
    bool isOnGPU_;
};

} // namespace Harnwick
