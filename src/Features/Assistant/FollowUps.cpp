#include "Features/Assistant/FollowUps.h"

#include "Features/Grounding/Wording.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::FollowUps {

constexpr std::size_t mostChips = 3;
constexpr std::size_t headingsConsidered = 4;
constexpr std::size_t shortestHeading = 4;

std::vector<std::string> chips(std::string_view answer, const PageContent* page) {
    std::vector<std::string> questions;
    if (page) {
        for (const auto& heading : firstOf(page->headings, headingsConsidered)) {
            if (const auto topic = Text::trim(heading); Text::count(topic) >= shortestHeading)
                questions.push_back(fmt::format("What does this page say about {}?", topic));
        }
        if (!page->readerText.empty())
            questions.emplace_back("Which claims on this page are stated vs inferred?");
    }
    if (Wording::containsAny(Text::searchFolded(answer), {"however", "but"}))
        questions.emplace_back("Where do the sources disagree?");
    return firstOf(std::move(questions), mostChips);
}

} // namespace Harnwick::FollowUps
