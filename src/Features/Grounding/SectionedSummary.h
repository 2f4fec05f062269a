#pragma once

#include "Features/Grounding/EvidenceAnswer.h"

/// Summarising a page that is longer than the model's context, and recapping one without a model.
namespace Harnwick::SectionedSummary {

/// A plan that covers this share of a text counts as reading all of it.
inline constexpr double wholeCoverage = 0.98;

struct Limits {
    /// Of each section.
    int budgetTokens = 0;
    std::size_t maxSections = 0;
    /// What each unit costs besides its text.
    int overheadTokens = 40;
};

struct Plan {
    /// For each section the positions of its units, in reading order.
    std::vector<std::vector<std::size_t>> sections;
    /// The share of all characters that is read.
    double coverage = 0;
};

/// The lines of a text, long ones cut into groups of sentences.
std::vector<std::string> units(std::string_view text, std::size_t maxCharacters = 900);

/// Packs the units into sections; when they do not all fit, an even sample from the first to the last.
Plan plan(const std::vector<std::string>& units, Limits);

/// For summaries in free text: asks for notes on one section, counted from 1, and for the notes to be merged.
std::string sectionPrompt(std::size_t part, std::size_t total);
inline constexpr std::string_view combinePrompt =
    "Below are bullet-point notes taken from consecutive parts of one webpage. Combine them into one summary of the "
    "whole page: a one-sentence overview, then 4–6 bullet points in the page's order. Use only the notes; do not add "
    "facts. Remove repetition.";

/// Tells the user how a page was read, unless that was whole and at once.
std::optional<std::string> coverageNotice(std::size_t sections, double coverage);

/// Drops claims that repeat an earlier one, and thins the rest evenly.
EvidenceAnswer::Claims distinctClaims(const EvidenceAnswer::Claims&, std::size_t limit = 6);

/// The most representative sentences of the selection or the page, in their order.
std::vector<std::string> highlights(const PageContent&, std::size_t limit = 5);

/// Whether the model is so small that the page's own sentences make a better summary.
bool prefersSourceRecap(std::string_view modelID);

} // namespace Harnwick::SectionedSummary
