#pragma once

#include "Features/Assistant/Answering/Answering.h"
#include "Features/Grounding/EvidenceAnswer.h"
#include "Features/Grounding/GroundedSearchAnswer.h"

/// The ways of answering, and what they share.
namespace Harnwick::Routes {

/// Claims that cite the pages' passages; when the model fails, the passages themselves.
Task<AssistantAnswer> answerFromEvidence(const AnsweringContext&);

/// Free text, checked against the pages if there are any, unless the page alone can give the answer.
Task<AssistantAnswer> answerFreely(const AnsweringContext&);

/// Three of the page's own sentences, or `emptyText` when it has none.
AssistantAnswer recap(const SourcePage&, std::string notice, std::string_view emptyText);

/// With those rows of the result page as sources that the answer rests on.
AssistantAnswer answerFromSnippets(GroundedSearchAnswer::Answer, const SourcePage& resultPage);

std::vector<AnswerSource> sourcesOf(std::span<const SourcePage>);

/// The tokens that the model which would take such a task can hold.
int contextLength(LocalLLMEngine&, bool comparing = false);

} // namespace Harnwick::Routes
