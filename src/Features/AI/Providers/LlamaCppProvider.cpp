#include "Features/AI/Providers/LlamaCppProvider.h"

#include "Core/Utilities/AppLog.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/Prompt/GGUFChatFamily.h"
#include "Features/AI/Prompt/OnDeviceGenerationQuality.h"
#include "Features/AI/Prompt/PromptBuilder.h"
#include "Features/AI/Prompt/ReasoningOutputFilter.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Features/AIModels/ModelCatalog.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "Platform/Async/Channel.h"
#include "Platform/Inference/GGUFFile.h"
#include "Platform/Inference/LlamaCppRuntime.h"
#include "Platform/Inference/TokenSampler.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr std::string_view emptyThinkingBlock = "<think>\n\n</think>\n\n";

/// Makes the events of an answer from the bytes of its tokens.
class AnswerWriter {
public:
    AnswerWriter(const GGUFChatFamily& family, const Channel<GenerationEvent>& events)
        : family_(family), events_(events) {}

    /// False when the model has written a stop sequence.
    bool write(std::string_view bytes) {
        unfinishedCharacter_ += bytes;
        const auto length = Text::completeUTF8Length(unfinishedCharacter_);
        const auto piece = Text::repaired(std::string_view(unfinishedCharacter_).substr(0, length));
        unfinishedCharacter_.erase(0, length);

        if (completesStopSequence(piece))
            return false;
        quality_.append(piece);
        if (quality_.isBroken())
            throw HarnwickError::degenerateGeneration();
        show(filter_.consume(piece));
        return true;
    }

    void finish() {
        show(filter_.finish());
        if (Text::isBlank(visible_))
            throw HarnwickError::emptyGeneration();
        events_.send(GenerationEvent::finished(visible_));
    }

private:
    bool completesStopSequence(std::string_view piece) {
        constexpr std::size_t longestSequence = 16;
        recent_.erase(0, recent_.size() - std::min(recent_.size(), longestSequence));
        recent_ += piece;
        return std::ranges::any_of(family_.stopSequences, [&](auto stop) { return Text::contains(recent_, stop); });
    }

    void show(std::string text) {
        visible_ += text;
        if (!text.empty())
            events_.send(GenerationEvent::token(std::move(text)));
    }

    const GGUFChatFamily& family_;
    const Channel<GenerationEvent>& events_;
    std::string unfinishedCharacter_;
    std::string recent_;
    std::string visible_;
    OnDeviceGenerationQuality::Monitor quality_;
    ReasoningOutputFilter filter_;
};

/// Asked to stop when the reader of a generation's events has gone or its request says so, whichever comes first.
class EitherStop {
public:
    EitherStop(const std::stop_token& readerGone, const std::stop_token& requested)
        : readerGone_(readerGone, Forward{source_}), requested_(requested, Forward{source_}) {}
    EitherStop(const EitherStop&) = delete;
    EitherStop& operator=(const EitherStop&) = delete;

    std::stop_token token() const { return source_.get_token(); }

private:
    struct Forward {
        std::stop_source source;
        void operator()() noexcept { source.request_stop(); }
    };

    std::stop_source source_;
    std::stop_callback<Forward> readerGone_;
    std::stop_callback<Forward> requested_;
};

/// One request, as it runs on the runtime's thread.
struct Generation {
    ModelDescriptor descriptor;
    Path modelPath;
    GenerationRequest request;
    DeviceCapabilities device;
    Channel<GenerationEvent> events;
    std::shared_ptr<const EitherStop> stop = std::make_shared<const EitherStop>(events.stopToken(), request.stop);

    void run(const LlamaCppRuntime::LoadModel& loadModel) const {
        throwIfStopped();
        if (!device.canFit(descriptor.estimatedRAMBytes) || !device.canFitWeights(descriptor.storageBytes))
            throw HarnwickError::modelOutOfMemory(descriptor.displayName);
        if (!GGUFFile::isComplete(modelPath, descriptor.storageBytes))
            throw HarnwickError::unusableFile("Not a complete GGUF model file.");
        const auto* model = loadModel(modelPath);
        if (!model)
            throw HarnwickError::modelOutOfMemory("GGUF");
        auto context = readPrompt(*model);
        answer(*model, *context);
        if (request.promptCacheKey)
            LlamaCppRuntime::shared().keepContext(*request.promptCacheKey, std::move(context));
    }

    std::string prompt(const LanguageModel& model) const {
        auto messages = PromptBuilder::messageTurns(request);
        for (auto& message : messages)
            message.text = model.defuse(message.text);
        auto text = model.applyChatTemplate(messages);
        if (!text)
            text = GGUFChatFamily::resolved(descriptor.id).format(messages);
        if (const auto* entry = ModelCatalog::item(descriptor.id); entry && entry->hybridThinking)
            *text += emptyThinkingBlock;
        return *text;
    }

    std::unique_ptr<ModelContext> readPrompt(const LanguageModel& model) const {
        const auto tokens = model.tokenize(prompt(model));
        if (tokens.empty())
            throw HarnwickError::extractionFailed();
        const int window = device.contextWindow(descriptor.estimatedRAMBytes);
        if (std::ssize(tokens) + std::clamp<std::int64_t>(request.maxTokens, 256, 768) >= window)
            throw HarnwickError::contextTooLarge(std::ssize(tokens));

        const ModelContext::Options options{.tokens = window, .threads = device.generationThreadCount()};
        std::unique_ptr<ModelContext> context;
        std::size_t kept = 0;
        if (request.promptCacheKey) {
            context = LlamaCppRuntime::shared().takeContext(*request.promptCacheKey, options);
            if (context) {
                context->setStop(stop->token());
                kept = context->reuse(tokens);
            }
        }
        if (!context)
            context = ModelContext::create(model, options, stop->token());
        if (!context)
            throw HarnwickError::modelOutOfMemory(descriptor.displayName + " context");
        if (!context->read(std::span(tokens).subspan(kept))) {
            throwIfStopped();
            throw HarnwickError::modelOutOfMemory("decode");
        }
        return context;
    }

    void answer(const LanguageModel& model, ModelContext& context) const {
        TokenSampler sampler(model, request.temperature, grammar());
        if (request.toolGrammar) {
            if (sampler.followsGrammar())
                AppLog::ai.info(fmt::format("grammar accepted required={}", request.toolCallRequired));
            else
                AppLog::ai.error("grammar REJECTED by llama.cpp");
        }

        AnswerWriter writer(GGUFChatFamily::resolved(descriptor.id), events);
        for (auto remaining = std::clamp<std::int64_t>(request.maxTokens, 1, 2048); remaining > 0; --remaining) {
            const auto token = sampler.next(context);
            if (!token || model.endsGeneration(*token) || !writer.write(model.bytesOf(*token)) ||
                !context.read({&*token, 1}))
                break;
        }
        throwIfStopped();
        writer.finish();
    }

    std::optional<TokenSampler::Grammar> grammar() const {
        if (!request.toolGrammar)
            return std::nullopt;
        if (request.toolCallRequired)
            return TokenSampler::Grammar{.rules = *request.toolGrammar};
        return TokenSampler::Grammar{.rules = *request.toolGrammar,
                                     .trigger = std::string(ToolPrompt::grammarTriggerPattern)};
    }

    void throwIfStopped() const {
        if (stop->token().stop_requested())
            throw HarnwickError::cancelled();
    }
};

} // namespace

GenerationStream LlamaCppProvider::streamGenerate(GenerationRequest request) {
    Generation generation{descriptor(), modelPath_, std::move(request), DeviceCapabilities::current()};
    auto stream = generation.events.stream();
    LlamaCppRuntime::shared().post([generation = std::move(generation)](const auto& loadModel) {
        try {
            generation.run(loadModel);
            generation.events.finish();
        } catch (...) {
            generation.events.finish(std::current_exception());
        }
    });
    return stream;
}

} // namespace Harnwick
