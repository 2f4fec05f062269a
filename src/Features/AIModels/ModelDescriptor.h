#pragma once

#include "Core/Shared/InferenceLocation.h"
#include "Platform/JSON/JSON.h"

namespace Harnwick {

struct ModelCapabilities {
    bool generate = false;
    bool stream = false;
    bool summarize = false;
    bool classifyIntent = false;
    bool extractStructuredData = false;
    bool embed = false;
    bool rerank = false;
    bool toolCall = false;
    bool vision = false;

    static constexpr ModelCapabilities textAssistant() {
        return {
            .generate = true, .stream = true, .summarize = true, .classifyIntent = true, .extractStructuredData = true};
    }
    static constexpr ModelCapabilities embedding() { return {.embed = true, .rerank = true}; }

    bool operator==(const ModelCapabilities&) const = default;
};

constexpr auto jsonFields(const ModelCapabilities*) {
    using Flags = ModelCapabilities;
    return std::tuple(JSONField("generate", &Flags::generate), JSONField("stream", &Flags::stream),
                      JSONField("summarize", &Flags::summarize), JSONField("classifyIntent", &Flags::classifyIntent),
                      JSONField("extractStructuredData", &Flags::extractStructuredData),
                      JSONField("embed", &Flags::embed), JSONField("rerank", &Flags::rerank),
                      JSONField("toolCall", &Flags::toolCall), JSONField("vision", &Flags::vision));
}

/// The model that a provider serves.
struct ModelDescriptor {
    std::string id;
    std::string displayName;
    InferenceLocation location = InferenceLocation::onDevice;
    ModelCapabilities capabilities = ModelCapabilities::textAssistant();
    /// In tokens; 0 when it is not known.
    std::int64_t contextLength = 0;
    std::string quantization;
    std::int64_t estimatedRAMBytes = 0;
    std::int64_t storageBytes = 0;
    std::optional<double> tokensPerSecondEstimate;
    std::string parameters;

    bool operator==(const ModelDescriptor&) const = default;
};

} // namespace Harnwick
