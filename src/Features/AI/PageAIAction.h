#pragma once

#include "Platform/Base/Enumeration.h"

namespace Harnwick {

/// What the assistant can do with pages at one click.
enum class PageAIAction {
    summarize,
    explain,
    askAboutPage,
    keyPoints,
    extractFacts,
    findDates,
    findPeople,
    findCompanies,
    extractProducts,
    extractPrices,
    createNotes,
    generateQuestions,
    translate,
    explainSimply,
    verifyClaims,
    compare,
    findContradictions,
    createTable,
    summarizeTabs,
};

constexpr auto casesOf(PageAIAction) {
    using enum PageAIAction;
    return std::to_array<Case<PageAIAction>>({
        {summarize, "summarize", "Summarize"},
        {explain, "explain", "Explain this page"},
        {askAboutPage, "askAboutPage", "Answer with sources"},
        {keyPoints, "keyPoints", "Key Points"},
        {extractFacts, "extractFacts", "Extract Facts"},
        {findDates, "findDates", "Find Dates"},
        {findPeople, "findPeople", "Find People"},
        {findCompanies, "findCompanies", "Find Companies"},
        {extractProducts, "extractProducts", "Extract Products"},
        {extractPrices, "extractPrices", "Extract Prices"},
        {createNotes, "createNotes", "Create Notes"},
        {generateQuestions, "generateQuestions", "Generate Questions"},
        {translate, "translate", "Translate"},
        {explainSimply, "explainSimply", "Explain Simply"},
        {verifyClaims, "verifyClaims", "Verify Claims"},
        {compare, "compare", "Compare these tabs"},
        {findContradictions, "findContradictions", "Find Contradictions"},
        {createTable, "createTable", "Create Table"},
        {summarizeTabs, "summarizeTabs", "Summarize tabs"},
    });
}

/// What the model is told to do, ahead of the user's own words.
std::string_view systemInstructionOf(PageAIAction action);

} // namespace Harnwick
