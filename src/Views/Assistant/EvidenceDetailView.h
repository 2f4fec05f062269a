#pragma once

#include "Core/Shared/AnswerSource.h"
#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The passage that supports a part of an answer, for a sheet, with a way to it in the page.
UI::View EvidenceDetailView(AppEnvironment&, AnswerSource);

/// Shows the source in a tab, the one it was read in while that still shows it, and finds the passage there.
Task<> jumpToSource(AppEnvironment&, AnswerSource);

} // namespace Harnwick
