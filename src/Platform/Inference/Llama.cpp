#include "Platform/Inference/Llama.h"

#include "Platform/Text/Text.h"

#include <mutex>

namespace Harnwick::Llama {

namespace {

void start() {
    static std::once_flag started;
    std::call_once(started, [] {
        llama_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
        llama_backend_init();
    });
}

} // namespace

llama_model* loadModel(const std::filesystem::path& file, Processor processor) {
    start();
    constexpr int allLayers = 99;
    auto parameters = llama_model_default_params();
    parameters.n_gpu_layers = processor == Processor::gpu ? allLayers : 0;
    return llama_model_load_from_file(file.c_str(), parameters);
}

llama_model* loadVocabulary(const std::filesystem::path& file) {
    start();
    auto parameters = llama_model_default_params();
    parameters.vocab_only = true;
    return llama_model_load_from_file(file.c_str(), parameters);
}

std::vector<llama_token> tokenize(const llama_model* model, std::string_view bytes, ControlTokens controlTokens) {
    const auto text = Text::repaired(bytes); // llama.cpp throws on malformed UTF-8.
    constexpr size_t roomForAddedTokens = 32;
    std::vector<llama_token> tokens(text.size() + roomForAddedTokens);
    auto fill = [&] {
        return llama_tokenize(llama_model_get_vocab(model), text.data(), static_cast<int32_t>(text.size()),
                              tokens.data(), static_cast<int32_t>(tokens.size()), true,
                              controlTokens == ControlTokens::parsed);
    };
    int count = fill();
    if (count < 0) {
        tokens.resize(static_cast<size_t>(-count));
        count = fill();
    }
    tokens.resize(static_cast<size_t>(std::max(count, 0)));
    return tokens;
}

bool decode(llama_context* context, std::span<const llama_token> tokens) {
    // The batch type is not const-correct; llama.cpp only reads the tokens.
    auto batch = llama_batch_get_one(const_cast<llama_token*>(tokens.data()), static_cast<int32_t>(tokens.size()));
    return llama_decode(context, batch) == 0;
}

} // namespace Harnwick::Llama
