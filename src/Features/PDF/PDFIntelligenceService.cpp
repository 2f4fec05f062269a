#include "Features/PDF/PDFIntelligenceService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Background.h"
#include "Platform/PDF/PDFDocument.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <ranges>

namespace Harnwick {
namespace {

/// The first line of a page that has any, as it stands.
std::string_view firstLine(std::string_view text) {
    for (const auto line : std::views::split(text, '\n')) {
        if (!line.empty())
            return {line.begin(), line.end()};
    }
    return {};
}

} // namespace

PDFDocumentSummary PDFIntelligenceService::extract(const std::filesystem::path& path) const {
    return summarize(path, {});
}

Task<PDFDocumentSummary> PDFIntelligenceService::read(std::filesystem::path path) const {
    co_return co_await background(
        [path = std::move(path)](const std::stop_token& stop) { return summarize(path, stop); });
}

Task<std::string> PDFIntelligenceService::readText(std::filesystem::path path) const {
    auto text = (co_await read(std::move(path))).text;
    co_return Text::isBlank(text) ? std::string() : text;
}

PDFDocumentSummary PDFIntelligenceService::summarize(const std::filesystem::path& path, const std::stop_token& stop) {
    const auto filename = path.filename().string();
    const auto document = PDFDocument::open(path);
    if (!document)
        throw HarnwickError::fileUnsupported(filename);

    PDFDocumentSummary summary{.filename = filename, .pageCount = document->pageCount()};
    // Text stops being collected once it is long enough to be cut, but every page is read for its heading.
    std::size_t collected = 0;
    bool isCollecting = true;
    for (int index = 0; index < summary.pageCount && !stop.stop_requested(); ++index) {
        const auto page = document->pageText(index).value_or("");
        if (isCollecting) {
            summary.text += page;
            summary.text += '\n';
            // Counted apart, a page's characters add up to at least what they make joined.
            collected += Text::count(page) + 1;
            if (collected >= longestText) {
                collected = Text::count(summary.text);
                isCollecting = collected < longestText;
            }
        }
        if (summary.headings.size() < mostHeadings) {
            const auto line = firstLine(page);
            if (!line.empty() && !Text::isLongerThan(line, longestHeading))
                summary.headings.push_back(fmt::format("p{}: {}", index + 1, line));
        }
    }
    summary.text.resize(Text::prefix(summary.text, longestText).size());
    return summary;
}

std::string PDFIntelligenceService::find(std::string_view section, const PDFDocumentSummary& summary) const {
    const auto query = Text::trim(section);
    if (query.empty())
        return "Enter a heading or phrase to find.";
    const auto found = Text::findIgnoringCase(summary.text, query);
    if (!found)
        return fmt::format("“{}” was not found in this PDF.", query);
    const std::string_view text = summary.text;
    const auto before = Text::suffix(text.substr(0, found->first), excerptBefore);
    const auto after = Text::prefix(text.substr(found->second), excerptAfter);
    const auto start = static_cast<std::size_t>(before.data() - text.data());
    const auto end = found->second + after.size();
    return std::string(text.substr(start, end - start));
}

PageContent PDFIntelligenceService::pageContent(const PDFDocumentSummary& summary) const {
    return {.title = summary.filename,
            .url = URL::parse("file://" + summary.filename).value_or(URL("about:blank")),
            .headings = summary.headings,
            .paragraphs = {summary.text},
            .metadata = {{"pages", std::to_string(summary.pageCount)}},
            .readerText = summary.text};
}

} // namespace Harnwick
