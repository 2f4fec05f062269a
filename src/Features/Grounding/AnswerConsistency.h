#pragma once

#include "Features/Grounding/QuotationVerifier.h"

// Fixed rules for the faults that small models commonly make in free text.
namespace Harnwick {

namespace AnswerConsistency {

/// How the text contradicts itself, worded as a request to the model.
std::optional<std::string_view> issue(std::string_view text);

/// The draft, or excerpts of the evidence if it contradicts itself.
std::string checked(std::string draft, const QuotationVerifier::EvidenceList&);

/// The start of the first three sources that have any text, as block quotes.
std::optional<std::string> sourceExcerpts(const QuotationVerifier::EvidenceList&, std::string_view introduction);

} // namespace AnswerConsistency

namespace AnswerRecovery {

/// What to tell the model, if the draft deserves a second attempt. A refusal on grounds of safety never does.
std::optional<std::string> instruction(std::string_view draft, const QuotationVerifier::EvidenceList&);

} // namespace AnswerRecovery

namespace AnswerEcho {

/// The reply without the prompt labels and the repeated question that it begins with. Reads only the start.
std::string_view stripped(std::string_view reply, std::string_view question);

} // namespace AnswerEcho

} // namespace Harnwick
