#pragma once

#include "Features/AI/LLMProvider.h"
#include "Platform/Storage/File.h"

namespace Harnwick {

/// A GGUF file run on this device. Generations of all windows take turns on the one `LlamaCppRuntime`.
class LlamaCppProvider : public LLMProvider {
public:
    LlamaCppProvider(ModelDescriptor descriptor, Path modelPath)
        : LLMProvider(std::move(descriptor)), modelPath_(std::move(modelPath)) {}

    GenerationStream streamGenerate(GenerationRequest request) override;

private:
    Path modelPath_;
};

} // namespace Harnwick
