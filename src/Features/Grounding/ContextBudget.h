#pragma once

#include "Core/Shared/ChatTurn.h"
#include "Features/Grounding/SourcePage.h"

/// Fits the pages and the history of a request into a number of estimated tokens.
namespace Harnwick::ContextBudget {

/// What a turn costs besides its text.
inline constexpr int turnOverheadTokens = 12;

/// Each page in turn takes what it needs or all that is left. A long page keeps its headings, its start and its
/// end; a result page keeps its first rows.
std::vector<SourcePage> compress(std::vector<SourcePage> pages, int budgetTokens);

/// At most the last six turns, the oldest of them perhaps only with its end.
std::vector<ChatTurn> boundedConversation(std::span<const ChatTurn> turns, int budgetTokens);

/// The last turns whole, behind a note that stands for the others.
std::vector<ChatTurn> compressConversation(std::vector<ChatTurn> turns, std::size_t keepLast);

} // namespace Harnwick::ContextBudget
