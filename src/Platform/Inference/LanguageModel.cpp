#include "Platform/Inference/LanguageModel.h"

#include "Platform/Inference/Llama.h"

#include <algorithm>

namespace Harnwick {
namespace {

std::vector<std::string> controlTokenSpellings(const llama_model* model) {
    const auto* vocabulary = llama_model_get_vocab(model);
    std::vector<std::string> spellings;
    for (llama_token token = 0, count = llama_vocab_n_tokens(vocabulary); token < count; ++token) {
        if (llama_vocab_get_attr(vocabulary, token) & (LLAMA_TOKEN_ATTR_CONTROL | LLAMA_TOKEN_ATTR_UNKNOWN))
            spellings.emplace_back(llama_vocab_get_text(vocabulary, token));
    }
    return spellings;
}

} // namespace

std::unique_ptr<LanguageModel> LanguageModel::load(const std::filesystem::path& file) {
    for (auto processor : {Llama::Processor::gpu, Llama::Processor::cpu}) {
        if (Llama::Owned<llama_model> model{Llama::loadModel(file, processor)}) {
            const bool isOnGPU = processor == Llama::Processor::gpu && llama_supports_gpu_offload();
            return std::unique_ptr<LanguageModel>(new LanguageModel(std::move(model), isOnGPU));
        }
    }
    return nullptr;
}

LanguageModel::LanguageModel(Llama::Owned<llama_model> model, bool isOnGPU)
    : model_(std::move(model)), controlTokens_(controlTokenSpellings(model_.get())), isOnGPU_(isOnGPU) {}

std::string LanguageModel::defuse(std::string_view text) const {
    auto defused = controlTokens_.defuse(text);
    std::ranges::replace(defused, '\0', ' '); // The template takes C strings.
    return defused;
}

std::optional<std::string> LanguageModel::applyChatTemplate(std::span<const ChatMessage> messages) const {
    std::vector<llama_chat_message> chat;
    for (const auto& message : messages)
        chat.push_back({message.role.c_str(), message.text.c_str()});

    std::string prompt;
    auto fill = [&] {
        return llama_chat_apply_template(llama_model_chat_template(model_.get(), nullptr), chat.data(), chat.size(),
                                         true, prompt.data(), static_cast<int32_t>(prompt.size()));
    };
    int length = fill();
    if (length <= 0)
        return std::nullopt;
    prompt.resize(static_cast<size_t>(length));
    fill();
    return prompt;
}

std::vector<ModelToken> LanguageModel::tokenize(std::string_view prompt) const {
    return Llama::tokenize(model_.get(), prompt, Llama::ControlTokens::parsed);
}

std::string LanguageModel::bytesOf(ModelToken token) const {
    char bytes[256];
    int length = llama_token_to_piece(llama_model_get_vocab(model_.get()), token, bytes, sizeof bytes, 0, false);
    return {bytes, static_cast<size_t>(std::max(length, 0))};
}

bool LanguageModel::endsGeneration(ModelToken token) const {
    return llama_vocab_is_eog(llama_model_get_vocab(model_.get()), token);
}

} // namespace Harnwick
