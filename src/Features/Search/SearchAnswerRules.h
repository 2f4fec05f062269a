#pragma once

#include "Core/Shared/AnswerSource.h"
#include "Core/Shared/InferenceLocation.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Harnwick::SearchAnswerRules {

/// The results page answers by itself only on this device, and only when asked to by the setting or the query.
constexpr bool shouldAutoAnswer(bool enabled, bool quickAnswer, InferenceLocation location) {
    return (enabled || quickAnswer) && location == InferenceLocation::onDevice;
}

/// A rough count of tokens for choosing a provider, from the length of the text alone; never 0.
std::int64_t tokenEstimate(std::string_view text);

/// The source that an answer's citation link names, if the link is one of ours and its source is listed.
std::optional<AnswerSource> evidenceFor(std::string_view link, std::span<const AnswerSource> sources);

/// As much of the answer as about `lines` lines of the page show, ending in an ellipsis where it was cut.
std::string collapsed(std::string_view answer, std::size_t lines = 8, std::size_t lineLength = 96);

/// The words of the model line and of the notice, for where the model computes.
std::string_view locationLabel(InferenceLocation);
/// Empty for this device and for none.
std::string_view destinationOf(InferenceLocation);

} // namespace Harnwick::SearchAnswerRules
