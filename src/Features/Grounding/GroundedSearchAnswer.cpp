#include "Features/Grounding/GroundedSearchAnswer.h"

#include "Features/Grounding/Resources.h"
#include "Features/Grounding/Wording.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::GroundedSearchAnswer {

namespace {

constexpr std::size_t mostSelections = 6;
constexpr std::size_t shortestExcerpt = 10;

std::string_view withoutFence(std::string_view reply) {
    constexpr std::string_view fence = "```";
    const auto lines = Text::splitOnce(reply, "\n");
    return lines && reply.starts_with(fence) && reply.ends_with(fence) ? Text::withoutSuffix(lines->second, fence)
                                                                       : reply;
}

/// An excerpt is optional and never shown. It proves that the model read the snippet that it names.
bool isExcerptOf(const JSON& excerpt, std::string_view snippet) {
    const auto comparable = [](std::string_view text) { return Text::normalized(Text::collapseWhitespace(text)); };
    const auto text = comparable(fromJSON<std::string>(excerpt).value_or(""));
    return Text::count(text) >= shortestExcerpt && Text::contains(comparable(snippet), text);
}

const PageSearchResult* selectedRow(const JSON& selection, std::span<const PageSearchResult> rows) {
    const auto number = memberAs<std::size_t>(selection, "result").value_or(0);
    if (number == 0 || number > rows.size())
        return nullptr;
    const auto& row = rows[number - 1];
    const auto& excerpt = memberOf(selection, "excerpt");
    return excerpt.is_null() || isExcerptOf(excerpt, row.snippet) ? &row : nullptr;
}

} // namespace

std::string_view instruction() {
    return Text::trimEnd(Resources::SelectionInstruction_txt());
}

std::optional<Answer> parse(std::string_view reply, const PageContent& page) {
    const auto response = parseJSON(withoutFence(Text::trim(reply))).value_or(JSON());
    const auto& selections = memberOf(response, "selections");
    if (!selections.is_array() || selections.empty() || selections.size() > mostSelections)
        return std::nullopt;

    Answer answer{.text = tr("The relevant search snippets say:")};
    std::vector<const PageSearchResult*> shown;
    for (const auto& selection : selections) {
        const auto* row = selectedRow(selection, page.resultRows());
        if (!row)
            return std::nullopt;
        if (contains(shown, row))
            continue;
        shown.push_back(row);
        answer.urls.push_back(row->url);
        answer.text += Wording::withoutLinks(
            fmt::format("\n\n{} — {}\n\n> {}", row->source, row->title, Text::collapseWhitespace(row->snippet)));
    }
    return answer;
}

} // namespace Harnwick::GroundedSearchAnswer
