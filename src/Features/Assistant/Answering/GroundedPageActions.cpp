#include "Features/Assistant/Answering/GroundedPageActions.h"

#include "Features/Grounding/SectionedSummary.h"
#include "Features/Grounding/Wording.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Platform/TextRecognition/TextRecognition.h"

#include <set>

namespace Harnwick::GroundedPageActions {

namespace {

constexpr std::size_t mostTables = 4;

template <typename Items>
std::optional<std::string> bulleted(const Items& items) {
    if (items.empty())
        return std::nullopt;
    return Wording::withoutLinks("- " + Text::join(items, "\n- "));
}

std::optional<std::string> sortedList(const std::vector<std::string_view>& found) {
    return bulleted(std::set(found.begin(), found.end()));
}

std::vector<std::string_view> companies(std::string_view text) {
    static const Regex company(R"(\b([A-Z][A-Za-z0-9&.\-]+(?:\s+[A-Z][A-Za-z0-9&.\-]+){0,4}))"
                               R"(\s+(Inc\.?|Corp\.?|LLC|Ltd\.?|GmbH|Company|Co\.)\b)",
                               // A hostile page can make this pattern take quadratic time.
                               {.timeLimit = 200ms});
    return mapped(company.allMatches(text), &Regex::Match::text);
}

std::vector<std::string_view> prices(std::string_view text) {
    static const Regex price(R"((\$|USD|EUR|£|€)\s?\d[\d,]*(?:\.\d{2})?)");
    return mapped(price.allMatches(text), &Regex::Match::text);
}

std::string people(std::string_view text) {
    if (const auto names = sortedList(TextRecognition::personalNames(text)))
        return "Possible person names from on-device text recognition:\n" + *names;
    return "No person names were recognized in the extracted text. This does not establish that the page names no "
           "people.";
}

std::string tables(const PageContent& page) {
    if (page.tables.empty())
        return tr("This page has no extracted tables.");
    return Wording::withoutLinks(Text::join(firstOf(page.tables, mostTables), "\n\n"));
}

} // namespace

std::optional<std::string> directAnswer(PageAIAction action, const PageContent& page) {
    switch (action) {
    case PageAIAction::keyPoints:
        return keyPoints(page).value_or(tr("The page has no readable sentences to turn into key points."));
    case PageAIAction::findDates:
        return sortedList(TextRecognition::dates(page.readerText))
            .value_or(tr("No dates were recognized in the extracted text. Check the page for dates this tool may have "
                         "missed."));
    case PageAIAction::findPeople: return people(page.readerText);
    case PageAIAction::findCompanies:
        return sortedList(companies(page.readerText))
            .value_or("No organization names were recognized in the extracted text. Check the page for names this tool "
                      "may have missed.");
    case PageAIAction::extractPrices:
        return sortedList(prices(page.readerText))
            .value_or("No prices were recognized in the extracted text. Prices in images or interactive content may be "
                      "missing.");
    case PageAIAction::createTable: return tables(page);
    default: return std::nullopt;
    }
}

std::optional<std::string> keyPoints(const PageContent& page) {
    return bulleted(SectionedSummary::highlights(page, 5));
}

} // namespace Harnwick::GroundedPageActions
