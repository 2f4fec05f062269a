#pragma once

#include "Features/Assistant/Answering/ClaimWriter.h"

namespace Harnwick {

/// Summarises or explains whole pages, section by section where they do not fit into one request, and owns up to
/// every shortcut that it takes. An object serves one request.
class WholePageSummary {
public:
    WholePageSummary(const AnsweringContext&, std::string question, int budgetTokens);

    /// `passages` are all those of `pages`, and not empty. Throws the model's error.
    Task<AssistantAnswer> write(std::span<const SourcePage> pages, EvidenceAnswer::Passages passages);

private:
    Task<EvidenceAnswer::Claims> summarizePage(EvidenceAnswer::Passages, std::optional<std::string> progressLabel);
    Task<EvidenceAnswer::Claims> combine(EvidenceAnswer::Claims, EvidenceAnswer::Passages);
    void noteCoverage(std::size_t sections, double coverage);
    void addClosingNotices(bool hasClaims, std::size_t readPages);

    PageAIAction action_;
    int budgetTokens_;
    ClaimWriter writer_;
    std::vector<std::string> notices_;
    int sampledTabs_ = 0;
    bool hasFailedSection_ = false;
};

} // namespace Harnwick
