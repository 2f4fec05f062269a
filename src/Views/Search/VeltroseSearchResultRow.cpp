#include "Views/Search/VeltroseSearchResultRow.h"

#include "Features/Search/SmallWebCatalog.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

namespace Harnwick {

using namespace UI;

namespace {

View Badge(const std::string& text, const std::string& spoken) {
    return Label(text, {.lines = 1}).style("badge").spokenAs(spoken).align(Align::start, Align::center);
}

View PreferenceMark(DomainPreference preference) {
    const auto name = preference == DomainPreference::pin     ? tr("Pinned site")
                      : preference == DomainPreference::raise ? tr("Raised site")
                                                              : tr("Lowered site");
    return Icon(symbolOf(preference), 12).style("dim-label").spokenAs(name);
}

View SourceLine(const VeltroseSearchResult& result, std::optional<DomainPreference> preference) {
    using enum VeltroseSearchResult::Kind;
    std::vector<View> items = {Label(result.siteName, {.lines = 1}).style("caption-heading")};
    if (!result.host().empty() && !Text::equalsIgnoringCase(result.siteName, result.host()))
        items.push_back(Footnote("· " + result.host(), {.lines = 1}));
    if (result.age)
        items.push_back(Footnote("· " + *result.age, {.lines = 1}));
    if (preference && preference != DomainPreference::block)
        items.push_back(PreferenceMark(*preference));
    if (const auto& link = result.rewrittenURL)
        items.push_back(Badge("→ " + link->host(), tr("Rewritten link, opens {}", link->host())));
    if (result.kind != yourPage && SmallWebCatalog::shared().contains(result.url))
        items.push_back(Badge(tr("Small Web"), tr("Small Web: an independent personal site")));
    if (result.kind == yourPage)
        items.push_back(Badge(tr("Read before"), tr("Read before")));
    else if (result.kind == discussion || DiscussionsFilter::isDiscussion(result))
        items.push_back(Badge(tr("Discussion"), tr("Discussion")));
    return HStack(6, {items});
}

} // namespace

Symbol symbolOf(DomainPreference preference) {
    constexpr std::array symbols = {Symbol("pin"), Symbol("arrow.up"), Symbol("arrow.down"), Symbol("nosign")};
    return symbols.at(static_cast<std::size_t>(preference));
}

View VeltroseSearchResultRow(const VeltroseSearchResult& result, std::optional<DomainPreference> preference,
                             Binding<bool> isHighlighted, Action open) {
    const auto highlighted = [isHighlighted] { return isHighlighted(); };
    return VStack(4, {SourceLine(result, preference),
                      CustomButton(result.title, Label(result.title), std::move(open))
                          .style("plain")
                          .align(Align::start)
                          .focused({highlighted,
                                    [isHighlighted](bool hasFocus) {
                                        if (hasFocus)
                                            isHighlighted.set(true);
                                    }}),
                      result.snippet.empty() ? View() : Label(result.snippet, {.lines = 4})})
        .style("search-result")
        .styleIf("highlighted", highlighted)
        .spokenAs(result.title)
        .spokenSelected(highlighted)
        .identifier("veltroseSearch.result");
}

} // namespace Harnwick
