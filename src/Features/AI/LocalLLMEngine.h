#pragma once

#include "Core/Page/PageContent.h"
#include "Core/Security/PromptInjectionScanner.h"
#include "Core/Shared/AnswerSource.h"
#include "Features/AI/PageAIAction.h"
#include "Features/AI/Providers/MockLLMProvider.h"
#include "Platform/Async/Channel.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Observable.h"

namespace Harnwick {

class InjectionLogStore;
class LinkedComputer;
class LocalNetworkInferenceService;
class MemoryStore;
class ModelManager;
class OptionalCloudAIService;
class PrivacyManager;
class SettingsStore;

/// The way of every model request of one window. It picks the provider, runs one generation at a time within a time
/// limit, and keeps the books on what left the device.
class LocalLLMEngine : Pinned {
public:
    struct Services {
        PrivacyManager& privacy;
        SettingsStore& settings;
        ModelManager& modelManager;
        InjectionLogStore* injectionLog = nullptr;
        MemoryStore* memory = nullptr;
        LocalNetworkInferenceService* networkAI = nullptr;
        OptionalCloudAIService* cloudAI = nullptr;
    };

    /// What the user asks about some pages.
    struct Question {
        std::string userText;
        std::optional<PageAIAction> action{};
        /// Read during the call only.
        std::span<const PageContent> pages{};
        std::vector<ChatTurn> conversation{};
        bool isPrivate = false;
        /// Fails rather than go anywhere but to a real model on this device.
        bool requiresOnDevice = false;
        /// Shared by the requests of one answer, such as a draft and its review, which the paired computer's entry in
        /// the network log counts as one question.
        std::optional<UUID> answerID{};
    };

    explicit LocalLLMEngine(Services services);
    ~LocalLLMEngine();

    // The present route. It follows the settings and the installed models by itself.
    Observable<InferenceLocation> activeLocation{InferenceLocation::demo};
    Observable<std::string> activeModelName;
    Observable<std::string> lastRouteReason;
    /// Why the last request to a model elsewhere (a server of the user's own or a cloud vendor) got no answer, in a
    /// sentence for the user; empty from the start of the next request.
    Observable<std::string> lastRemoteFailure;

    Observable<bool> isGenerating;
    /// What was found in the pages of the last question.
    Observable<InjectionScanResult> lastInjection;
    /// Hears of instructions found in a page given to the assistant, private pages included.
    std::function<void(const std::vector<std::string>& matches, const std::optional<URL>& url, bool isPrivate)>
        onInjection;

    Duration generationTimeout = 45s;
    /// The longest answer that the window allows now for one of so many tokens; without it, the request's own.
    std::function<int(int requested)> generationTokenLimit;

    // Each of these stops the generation before it, whose stream then throws `HarnwickError::cancelled()`. A stream's
    // reader is never resumed inside a call of the engine, and dropping a stream stops its generation.
    GenerationStream stream(Question question);
    /// With `requiresOnDevice` it goes only to a real model on this device, whatever the settings, and fails with
    /// `modelUnavailable` when there is none.
    GenerationStream streamRequest(GenerationRequest request, bool isPrivate, bool requiresOnDevice = false);
    void stop();
    /// Frees what a model on this device kept of the requests of `GenerationRequest::promptCacheKey`.
    void forgetKeptPrompt();

    /// One for each page, or for each row of a page of search results. `tabs` are those of the pages, in order.
    static std::vector<AnswerSource> sources(std::span<const PageContent> pages,
                                             const std::vector<std::optional<UUID>>& tabs);
    /// What the user has asked the assistant to remember; nothing in private.
    Task<std::string> memoryContext(bool isPrivate) const;

    /// Whether a real model on this device, not the demo, would take a request of so many tokens now.
    bool hasOnDeviceModel(std::int64_t tokens);
    /// Never null: at worst it is the demo.
    std::shared_ptr<LLMProvider> resolveProvider(AITaskKind task, std::int64_t tokens, bool allowComputerLink = true);
    std::shared_ptr<LLMProvider> provider(std::string_view modelID);
    void refreshActiveDescriptor();
    /// The system has no language model of its own.
    static constexpr bool foundationAvailable() { return false; }

    Duration timeoutDuration(const LLMProvider& provider) const;
    /// The longest answer that the settings and the state of the device allow.
    std::int64_t clampedMaxTokens() const;
    /// Frees the model's memory once no window is using it. Returns at once.
    void unloadOnDeviceWeights();

    /// The user's paired computer, which routing asks first while the setting allows it; null for none.
    void setComputerLink(LinkedComputer* computerLink);

    /// In unit tests, any behaviour but the normal one also sends every request to the demo.
    void setDemoBehavior(MockLLMBehavior behavior);

private:
    struct Run;

    std::shared_ptr<LLMProvider> onDeviceProvider(AITaskKind task, std::int64_t tokens);
    void publish(const LLMProvider& provider);
    void keepFallbackReason(const LLMProvider& provider);
    void scanForInjection(const std::vector<UntrustedContent>& blocks, bool isPrivate);
    GenerationStream start(Run run);
    Task<> perform(Run run);
    Task<> relay(Run& run);
    void end(std::exception_ptr error);
    void noteFailure(const LLMProvider& provider, const std::exception_ptr& error);

    /// A provider of this device for one more try after the linked computer failed before answering.
    std::shared_ptr<LLMProvider> localFallback(const LLMProvider& failed, const std::exception_ptr& error);

    Services services_;
    LinkedComputer* computerLink_ = nullptr;
    std::shared_ptr<MockLLMProvider> mock_ = std::make_shared<MockLLMProvider>();
    bool demoTestOverride_ = false;
    std::optional<Channel<GenerationEvent>> output_;
    /// The last retry on this device, until the route changes.
    struct Fallback {
        std::string reason;
        std::string modelName;
    };
    std::optional<Fallback> fallback_;
    /// The answer whose requests to the paired computer have their entry in the network log.
    std::optional<UUID> loggedLinkAnswer_;
    Subscription routeUpdates_;
    TaskScope generation_;
};

} // namespace Harnwick
