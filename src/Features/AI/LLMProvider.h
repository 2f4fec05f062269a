#pragma once

#include "Features/AI/GenerationRequest.h"
#include "Features/AIModels/ModelDescriptor.h"
#include "Platform/Async/AsyncStream.h"

namespace Harnwick {

struct GenerationEvent {
    enum class Kind {
        /// `text` is a new piece of the answer.
        token,
        /// `text` is the whole answer so far.
        snapshot,
        /// `text` names a tool that the model wants run with the arguments `json`.
        toolCall,
        /// `text` is the whole answer. A stream may also end without this.
        finished,
    };

    Kind kind;
    std::string text;
    std::string json{};

    static GenerationEvent token(std::string text) { return {Kind::token, std::move(text)}; }
    static GenerationEvent finished(std::string text) { return {Kind::finished, std::move(text)}; }

    /// Brings the answer that was collected so far up to date.
    void applyTo(std::string& answer) const;

    bool operator==(const GenerationEvent&) const = default;
};

/// Dropping it stops that one generation.
using GenerationStream = AsyncStream<GenerationEvent>;

/// Reads a stream to its end. Throws what ends it.
Task<std::string> collectText(GenerationStream stream);

struct GenerationResult {
    std::string text;
    InferenceLocation location;
    std::string modelName;
};

/// A language model, wherever it runs. Its streams do not need the provider to stay.
class LLMProvider {
public:
    virtual ~LLMProvider() = default;

    const ModelDescriptor& descriptor() const { return descriptor_; }

    virtual GenerationStream streamGenerate(GenerationRequest request) = 0;
    Task<GenerationResult> generate(GenerationRequest request);
    Task<std::string> summarize(UntrustedContent content, std::string style, std::int64_t maxTokens,
                                double temperature);

protected:
    explicit LLMProvider(ModelDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

private:
    ModelDescriptor descriptor_;
};

} // namespace Harnwick
