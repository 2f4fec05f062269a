#pragma once

// What the classes of this module share about llama.cpp. Nothing outside the module includes it.

#include <llama.h>

#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Harnwick::Llama {

enum class Processor { gpu, cpu };

/// Null when llama.cpp can't make a model of the file. The first call starts the library.
llama_model* loadModel(const std::filesystem::path& file, Processor processor);

/// Only the vocabulary of a model file, for cutting texts into its tokens: llama.cpp needs to know the architecture
/// that the file names, but none of its tensors.
llama_model* loadVocabulary(const std::filesystem::path& file);

enum class ControlTokens { parsed, plainText };

/// The tokens of `text`, with those that the model wants before and after it.
std::vector<llama_token> tokenize(const llama_model* model, std::string_view text, ControlTokens controlTokens);

/// Runs at most one batch of tokens through the model, after those that the context already holds.
bool decode(llama_context* context, std::span<const llama_token> tokens);

} // namespace Harnwick::Llama
