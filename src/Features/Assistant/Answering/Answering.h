#pragma once

#include "Core/Shared/AnswerSource.h"
#include "Core/Shared/ChatTurn.h"
#include "Features/AI/PageAIAction.h"
#include "Features/Grounding/SourcePage.h"
#include "Platform/Async/Task.h"
#include "Platform/Base/UUID.h"
#include "Platform/Observation/Observable.h"

#include <span>
#include <stdexcept>

namespace Harnwick {

class LocalLLMEngine;
class OriginalPageRetriever;
class PageTranslateService;
class RAGEngine;
class SettingsStore;

struct AssistantRequest {
    std::string question;
    /// None for a typed question.
    std::optional<PageAIAction> action;
    std::vector<SourcePage> pages;
    /// The turns before the question.
    std::vector<ChatTurn> history;
    bool isPrivate = false;
    bool requiresOnDevice = false;
};

struct AssistantAnswer {
    /// Markdown that has passed its checks. When it is blank, the model had nothing to say.
    std::string text;
    std::vector<AnswerSource> sources{};
    /// Sentences on how the sources were used.
    std::vector<std::string> notices{};
};

/// A request that cannot be answered as it stands; the text tells the user what to do.
class Unanswerable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What the ways of answering work with. It outlives their tasks, which end wherever they wait when the user stops.
struct AnsweringContext {
    const AssistantRequest& request;
    LocalLLMEngine& llm;
    const SettingsStore& settings;
    const OriginalPageRetriever& originalPages;
    RAGEngine& rag;
    PageTranslateService* translator;
    Observable<std::string>& progressLabel;
    /// Only for an answer that will not be checked against pages.
    Observable<std::string>& streamingText;
    /// Goes with each of this answer's requests to the model.
    UUID answerID = UUID::generate();
};

constexpr std::string_view tooLongQuestion = "The question is too long for the model. Shorten it and ask again.";

/// Whether a question leaves room for an answer in the context of a model that would answer it, of whichever kind of
/// request it turns out to be. It reads no more of the question than the largest context holds.
bool leavesRoomForAnswer(LocalLLMEngine&, const SettingsStore&, std::string_view question);

/// Whether the action is about the other open tabs as well.
bool readsSeveralTabs(std::optional<PageAIAction>);

/// Chooses the way to answer a request and follows it. Throws `Unanswerable` or the model's error.
Task<AssistantAnswer> answer(const AnsweringContext&);

} // namespace Harnwick
