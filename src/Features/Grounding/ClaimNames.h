#pragma once

#include "Features/Grounding/QuotationVerifier.h"

/// Holds the names in a claim against the passages that it cites, as its numbers are: a person, a place, an
/// organisation or a product that no cited passage gives is the model's own.
namespace Harnwick::ClaimNames {

/// The words of `text` that read as parts of names: those with a capital letter that no sentence start explains, such
/// as "Nemo" in "The ferry is run by Captain Nemo." or "NASA" and "iPhone" anywhere. "I" and other words of one
/// letter are none, and a word at a sentence start reads as a name only when more than its first letter is a capital.
std::vector<std::string_view> names(std::string_view text);

/// The names of `text` that stand in none of the texts and labels of `evidence`, in whatever case and with an ending
/// of up to three letters more or fewer: "Ferry" stands in "the harbour ferry’s", "Hamburg" in "Hamburgs Hafen".
std::vector<std::string_view> missingNames(std::string_view text, const QuotationVerifier::EvidenceList& evidence);

} // namespace Harnwick::ClaimNames
