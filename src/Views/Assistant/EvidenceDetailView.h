#pragma once

#include "Core/Shared/AnswerSource.h"
#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// Whether a link in an answer is one of its citations.
bool isCitation(const URL& link);
/// The first of the answer's sources that a citation names; null for none.
const AnswerSource* citedSource(const URL& citation, const std::vector<AnswerSource>& sources);

/// The passage that supports a part of an answer, for a sheet, with a way to it in the page.
UI::View EvidenceDetailView(AppEnvironment&, AnswerSource);

/// Shows the source in a tab, the one it was read in while that still shows it, and finds the passage there.
Task<> jumpToSource(AppEnvironment&, AnswerSource);

} // namespace Harnwick
