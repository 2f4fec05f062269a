#pragma once

#include "Features/Grounding/SourcePage.h"

#include <span>

/// Makes sure that an answer never quotes what its sources do not say.
namespace Harnwick::QuotationVerifier {

struct Evidence {
    /// Where the text is from, as shown to the user.
    std::string label;
    std::string text;
};
using EvidenceList = std::vector<Evidence>;

/// What a model is shown of the pages: the start of each one's text, or of a result page each snippet.
EvidenceList evidence(std::span<const SourcePage>);

/// What stands in quotation marks of any kind, then the block quotes.
std::vector<std::string> quotations(std::string_view text);

/// Whether a quotation is not found word for word in one item of the evidence, or the marks do not pair up.
/// Without evidence there is nothing to hold against a text.
bool requiresCorrection(std::string_view text, const EvidenceList&);

/// The text itself if it passes, and otherwise excerpts of the evidence.
std::string checked(std::string text, const EvidenceList&);

} // namespace Harnwick::QuotationVerifier
