#include "Features/PDF/PDFIntelligenceService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/Containers.h"
#include "Platform/PDF/PDFDocument.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

/// The page's own number, or a mark that stands where a line of text would: "12", "- 3 -", "•", "iv", "Page 3 of 9".
bool isPageMark(std::string_view line) {
    // In one letter case, as a number is written, so that a word such as "Civil" is not taken for one.
    static const Regex roman(R"(m{0,3}(?:c[md]|d?c{0,3})(?:x[cl]|l?x{0,3})(?:i[xv]|v?i{0,3})|)"
                             R"(M{0,3}(?:C[MD]|D?C{0,3})(?:X[CL]|L?X{0,3})(?:I[XV]|V?I{0,3}))");
    static const Regex page(R"(page\s+\d+(?:\s*(?:of|/)\s*\d+)?)", {.ignoreCase = true});
    return !Text::containsAny(line, Text::isLetter) || roman.matchesWhole(line) || page.matchesWhole(line);
}

/// Below a running head, only a line that a reader would take for a heading rather than the start of a paragraph:
/// short, beginning with a capital or a number, and without a full stop at its end.
bool looksLikeHeading(std::string_view line) {
    constexpr std::size_t longestBelowRunningHead = 64;
    std::size_t offset = 0;
    const auto first = Text::nextCodePoint(line, offset);
    return !Text::isLongerThan(line, longestBelowRunningHead) && !line.ends_with('.') &&
           (Text::isUppercase(first) || Text::isNumber(first));
}

/// The first line of the page that is no page mark, unless it is too long to be a heading. A line that heads an
/// earlier page too is the document's running head, and the line after it may head the page in its place.
std::optional<std::string> headingOf(std::string_view page, const StringSet& earlier) {
    bool isBelowRunningHead = false;
    for (const auto each : Text::lines(page)) {
        const auto line = Text::trim(each);
        if (line.empty() || isPageMark(line))
            continue;
        const bool isRepeat = earlier.contains(line);
        if (isRepeat && !std::exchange(isBelowRunningHead, true))
            continue;
        if (isRepeat || Text::isLongerThan(line, PDFIntelligenceService::longestHeading) ||
            (isBelowRunningHead && !looksLikeHeading(line)))
            return std::nullopt;
        return std::string(line);
    }
    return std::nullopt;
}

/// A cut that falls inside a word moves to the word's edge, within the part that it may take away.
std::size_t startOfWords(std::string_view text, std::size_t start, std::size_t latest) {
    const auto boundary = Text::wordBoundaryFrom(text, start);
    return boundary <= latest ? boundary : start;
}

std::size_t endOfWords(std::string_view text, std::size_t end, std::size_t earliest) {
    const auto boundary = Text::wordBoundaryUpTo(text, end);
    return boundary >= earliest ? boundary : end;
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
    auto filename = path.filename().string();
    const auto document = PDFDocument::open(path);
    if (!document)
        throw HarnwickError::fileUnsupported(filename);
    return summarize(
        std::move(filename), document->pageCount(), [&](int index) { return document->pageText(index); }, stop);
}

PDFDocumentSummary PDFIntelligenceService::summarize(std::string filename, int pageCount,
                                                     const std::function<std::optional<std::string>(int)>& pageText,
                                                     const std::stop_token& stop) {
    PDFDocumentSummary summary{.filename = std::move(filename), .pageCount = pageCount};
    // Text stops being collected once it is long enough to be cut, but every page is read for its heading.
    std::size_t collected = 0;
    bool isCollecting = true;
    StringSet headings;
    for (int index = 0; index < summary.pageCount && !stop.stop_requested(); ++index) {
        const auto page = pageText(index).value_or("");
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
            if (auto heading = headingOf(page, headings)) {
                headings.insert(*heading);
                summary.headings.push_back({.page = index + 1, .text = std::move(*heading)});
            }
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
    const auto start = startOfWords(text, static_cast<std::size_t>(before.data() - text.data()), found->first);
    const auto end = endOfWords(text, found->second + after.size(), found->second);
    return std::string(Text::trim(text.substr(start, end - start)));
}

PageContent PDFIntelligenceService::pageContent(const PDFDocumentSummary& summary) const {
    return {.title = summary.filename,
            .url = URL::parse("file://" + summary.filename).value_or(URL("about:blank")),
            .headings = mapped(summary.headings, &PDFHeading::text),
            .paragraphs = {summary.text},
            .metadata = {{"pages", std::to_string(summary.pageCount)}},
            .readerText = summary.text};
}

} // namespace Harnwick
