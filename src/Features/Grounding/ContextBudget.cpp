#include "Features/Grounding/ContextBudget.h"

#include "Core/Page/TokenEstimate.h"
#include "Platform/Base/Containers.h"

#include <fmt/format.h>

namespace Harnwick::ContextBudget {

namespace {

constexpr int smallestPageBudget = 65;
constexpr int smallestTurnBudget = 25;
constexpr std::size_t mostRows = 8;
constexpr std::size_t longestSnippet = 650;
constexpr std::size_t mostHeadings = 12;
constexpr std::size_t shortestTail = 200;
constexpr std::size_t mostTurns = 6;

void keepRowsThatFit(PageContent& page, int budgetTokens) {
    auto rows = firstOf(page.searchResults.value_or(std::vector<PageSearchResult>()), mostRows);
    for (auto& row : rows)
        row.snippet.resize(Text::prefix(row.snippet, longestSnippet).size());
    for (page.setSearchContext(rows); !rows.empty() && page.tokenEstimate() > budgetTokens; page.setSearchContext(rows))
        rows.pop_back();
}

void shorten(PageContent& page, int budgetTokens) {
    const auto share = static_cast<std::size_t>(budgetTokens);
    const auto front = Text::prefix(page.readerText, 2 * share);
    const auto tail = Text::suffix(page.readerText, std::max(share, shortestTail));

    auto text = Text::join(firstOf(page.headings, mostHeadings), "\n");
    text.append(text.empty() ? "" : "\n\n").append(front);
    if (std::max(front.size(), tail.size()) < page.readerText.size())
        text.append("\n\n[middle omitted to fit the model]\n\n").append(tail);

    page.readerText = Text::prefix(text, TokenEstimate::charactersIn(budgetTokens));
    page.paragraphs = {page.readerText};
}

} // namespace

std::vector<SourcePage> compress(std::vector<SourcePage> pages, int budgetTokens) {
    std::vector<SourcePage> kept;
    for (auto& source : pages) {
        if (budgetTokens < smallestPageBudget)
            break;
        auto& page = source.content;
        if (page.isSearchResults()) {
            keepRowsThatFit(page, budgetTokens);
            if (page.resultRows().empty())
                continue;
        } else if (page.tokenEstimate() > budgetTokens) {
            shorten(page, budgetTokens);
        }
        budgetTokens -= page.tokenEstimate();
        kept.push_back(std::move(source));
    }
    return kept;
}

std::vector<ChatTurn> boundedConversation(std::span<const ChatTurn> turns, int budgetTokens) {
    turns = turns.last(std::min(turns.size(), mostTurns));
    std::vector<ChatTurn> kept;
    for (auto turn = turns.rbegin(); turn != turns.rend() && budgetTokens >= smallestTurnBudget; ++turn) {
        const auto text = Text::suffix(turn->text, TokenEstimate::charactersIn(budgetTokens - turnOverheadTokens));
        budgetTokens -= TokenEstimate::of(text) + turnOverheadTokens;
        kept.insert(kept.begin(), {turn->role, std::string(text)});
    }
    return kept;
}

std::vector<ChatTurn> compressConversation(std::vector<ChatTurn> turns, std::size_t keepLast) {
    if (turns.size() <= keepLast + 1)
        return turns;
    const auto omitted = std::ssize(turns) - static_cast<std::ptrdiff_t>(keepLast);
    turns.erase(turns.begin() + 1, turns.begin() + omitted);
    turns.front() = {ChatTurn::Role::assistant,
                     fmt::format("Earlier conversation ({} turns) was omitted to fit the context window. Use only the "
                                 "remaining turns and the provided page content.",
                                 omitted)};
    return turns;
}

} // namespace Harnwick::ContextBudget
