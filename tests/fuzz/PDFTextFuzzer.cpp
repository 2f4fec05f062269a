#include "Features/PDF/PDFIntelligenceService.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

namespace {

/// A passage that a find shows: the document's own text, or a sentence that says why there is none.
void requirePassage(const PDFIntelligenceService& service, const PDFDocumentSummary& summary, std::string_view query) {
    const auto passage = service.find(query, summary);
    const auto trimmed = Text::trim(query);
    if (trimmed.empty()) {
        require(passage == "Enter a heading or phrase to find.");
    } else if (Text::findIgnoringCase(summary.text, trimmed)) {
        require(Text::contains(summary.text, passage));
    } else {
        // Found only across the end of a line or a page, where the spaces differ, or not at all.
        require(passage.ends_with("” was not found in this PDF.") || Text::contains(summary.text, passage));
    }
}

} // namespace

/// The text of a PDF's pages as the library gives it, one page after each form feed, is read for its headings and
/// searched for its passages. Whatever its author put there, the headings come from its pages, in their order, and a
/// passage is the document's own text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> pages;
    for (const auto page : Text::split(input, "\f"))
        pages.push_back(page);
    const auto summary = PDFIntelligenceService::summarize(
        "input.pdf", static_cast<int>(pages.size()), [&](int index) -> std::optional<std::string> {
            return pages.at(index).empty() ? std::nullopt : std::optional(std::string(pages.at(index)));
        });

    require(summary.pageCount == static_cast<int>(pages.size()));
    require(!Text::isLongerThan(summary.text, PDFIntelligenceService::longestText));
    std::string joined;
    for (const auto page : pages)
        (joined += page) += '\n';
    require(joined.starts_with(summary.text));
    require(summary.headings.size() <= PDFIntelligenceService::mostHeadings);
    int previous = 0;
    for (const auto& heading : summary.headings) {
        require(heading.page > previous && heading.page <= summary.pageCount);
        previous = heading.page;
        require(!heading.text.empty() && !Text::isLongerThan(heading.text, PDFIntelligenceService::longestHeading));
        require(Text::contains(pages[heading.page - 1], heading.text));
        requirePassage(PDFIntelligenceService(), summary, heading.text);
    }
    // The last line of the input is what a person types to find.
    const auto lastBreak = input.rfind('\n');
    requirePassage(PDFIntelligenceService(), summary,
                   lastBreak == std::string_view::npos ? input : input.substr(lastBreak + 1));
    const auto page = PDFIntelligenceService().pageContent(summary);
    require(page.readerText == summary.text && page.headings.size() == summary.headings.size());
    return 0;
}
