#pragma once

#include "Features/Assistant/Answering/Answering.h"
#include "Features/Grounding/EvidenceAnswer.h"

namespace Harnwick {

/// Has the model draft claims about passages, and then check each of them against the passages that it cites.
class ClaimWriter {
public:
    ClaimWriter(const AnsweringContext& context, std::string question, bool comparing = false)
        : context_(context), question_(std::move(question)), comparing_(comparing) {}

    /// No claims when the model twice gives no usable draft, or supports none of it. Throws the model's error.
    Task<EvidenceAnswer::Claims> draftAndReview(EvidenceAnswer::Passages, std::string task, std::string progressLabel);

    /// Whether any review so far has rejected part of a draft.
    bool hasOmittedClaims() const { return hasOmittedClaims_; }
    /// Whether any draft so far was kept although its review could not be read.
    bool hasUnreviewedClaims() const { return hasUnreviewedClaims_; }

private:
    Task<std::string> generate(std::string prompt, std::vector<PageContent> pages);

    const AnsweringContext& context_;
    std::string question_;
    bool comparing_;
    bool hasOmittedClaims_ = false;
    bool hasUnreviewedClaims_ = false;
};

inline constexpr auto omittedClaimsNotice = "Some draft claims were omitted because their support was insufficient.";

} // namespace Harnwick
