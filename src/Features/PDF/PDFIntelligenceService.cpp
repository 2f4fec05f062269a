#include "Features/PDF/PDFIntelligenceService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/Containers.h"
#include "Platform/PDF/PDFDocument.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <array>
#include <map>
#include <set>

namespace Harnwick {
namespace {

/// A number as a page is numbered: in figures, or in roman numerals of one letter case, so that a word such as "Civil"
/// is not taken for one.
constexpr auto pageNumber =
    R"((?=[\divxlcdmIVXLCDM])(?:\d+|m{0,3}(?:c[md]|d?c{0,3})(?:x[cl]|l?x{0,3})(?:i[xv]|v?i{0,3})|)"
    R"(M{0,3}(?:C[MD]|D?C{0,3})(?:X[CL]|L?X{0,3})(?:I[XV]|V?I{0,3})))";

/// The page's own number, or a mark that stands where a line of text would: "12", "- 3 -", "– iv –", "•", "Page 3 of
/// 9", "— Page 3 —", "3 of 9", "Seite 5 von 8", "p. 6", "Стр. 3 из 9", "第 3 页，共 9 页", "3ページ".
bool isNumberedPageMark(std::string_view line) {
    static const Regex number(fmt::format(R"([\p{{P}}\p{{S}}\s]*{}[\p{{P}}\p{{S}}\s]*)", pageNumber));
    // The words for "page" and "of" in the languages that documents are most often written in, before the number or
    // after it. Without a word for "page" before it, only a number in figures.
    static const Regex page(
        fmt::format(R"([\p{{P}}\p{{S}}\s]*(?:(?:page|pages|pg\.?|p\.|pp\.|seite|s\.|p(?:á|a)gina|p(?:á|a)g\.|)"
                    R"(blz\.|bladzijde|strona|str\.|strana|sida|side|sivu|oldal|sayfa|стр\.|страница|σελίδα|第)\s*)"
                    R"({0}|\d+)(?:\s*{1})?(?:\s*[,，]?\s*(?:of|von|de|di|sur|van|z|av|af|из|από|共|/)\s*{0})"
                    R"((?:\s*{1})?)?[\p{{P}}\p{{S}}\s]*)",
                    pageNumber, R"((?:ページ|页|頁|쪽))"),
        {.ignoreCase = true});
    return number.matchesWhole(line) || page.matchesWhole(line);
}

bool isPageMark(std::string_view line) {
    return !Text::containsAny(line, Text::isLetter) || isNumberedPageMark(line);
}

/// The value of the first number in `text`, in figures or in roman numerals of one letter case ("ii", "(3)", "1/6"),
/// when it begins with one.
std::optional<int> leadingPageNumber(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto at = offset;
        const auto c = Text::nextCodePoint(text, offset);
        if (Text::isLetter(c) || Text::isNumber(c)) {
            offset = at;
            break;
        }
    }
    text.remove_prefix(std::min(offset, text.size()));
    const auto digits = text.substr(0, text.find_first_not_of("0123456789"));
    if (!digits.empty()) {
        const auto value = digits.size() <= 6 ? Text::toInteger(digits) : std::nullopt;
        return value ? std::optional(static_cast<int>(*value)) : std::nullopt;
    }
    const auto runOf = [&](std::string_view letters) { return text.substr(0, text.find_first_not_of(letters)); };
    auto roman = runOf("ivxlcdm");
    if (roman.empty())
        roman = runOf("IVXLCDM");
    // The letters must make the whole word: "Civil" is no number, nor is "Index".
    std::size_t after = roman.size();
    if (roman.empty() || (after < text.size() && Text::isLetter(Text::nextCodePoint(text, after))))
        return std::nullopt;
    static const Regex romanNumber(pageNumber);
    if (!romanNumber.matchesWhole(roman))
        return std::nullopt;
    constexpr std::array<std::pair<char, int>, 7> values = {
        {{'i', 1}, {'v', 5}, {'x', 10}, {'l', 50}, {'c', 100}, {'d', 500}, {'m', 1000}}};
    const auto valueOf = [&](char letter) {
        const auto lowered = static_cast<char>(letter | 0x20);
        return std::ranges::find(values, lowered, &std::pair<char, int>::first)->second;
    };
    int value = 0;
    for (std::size_t index = 0; index < roman.size(); ++index) {
        const auto here = valueOf(roman[index]);
        const bool isSubtracted = index + 1 < roman.size() && valueOf(roman[index + 1]) > here;
        value += isSubtracted ? -here : here;
    }
    return value;
}

/// The number of a page mark that shows one ("ii", "- 2 -", "Page 2 of 9", "第 3 页"): its first number that begins
/// a word or stands after letters of another script.
std::optional<int> numberOfPageMark(std::string_view line) {
    if (!isNumberedPageMark(line))
        return std::nullopt;
    char32_t previous = 0;
    for (std::size_t offset = 0; offset < line.size();) {
        const auto at = offset;
        const auto c = Text::nextCodePoint(line, offset);
        const bool begins = !(Text::isLetter(previous) && Text::isLetter(c));
        previous = c;
        if (!begins)
            continue;
        if (const auto value = leadingPageNumber(line.substr(at)))
            return value;
    }
    return std::nullopt;
}

/// A line that stands in the same place atop half of the pages or more, and at least two, with or without the page's
/// number beside it: the document's running head, which heads no page but a title page. A document printed on both
/// sides of the sheet may have one head on its left pages and another on its right ones, so half of the pages on one
/// side are enough too.
class RunningHeads {
public:
    /// The lines with which a page begins, after its page marks.
    static constexpr std::size_t linesAtop = 3;

    void add(std::vector<std::string> top) {
        std::set<std::pair<std::size_t, std::string>> keys;
        for (std::size_t place = 0; place < top.size(); ++place)
            keys.emplace(place, keyOf(top[place]));
        for (const auto& key : keys) {
            ++pages_[key];
            ++pagesOnSide_[tops_.size() % 2][key];
        }
        tops_.push_back(std::move(top));
    }

    const std::vector<std::string>& top(std::size_t page) const { return tops_[page]; }

    /// The number that the page shows beside its running head: where the head's words differ from those of another
    /// page, as "Annual Report 2025 · ii" does from "Annual Report 2025 · iii".
    std::optional<int> numberBesideHead(std::size_t page) const {
        const auto& top = tops_[page];
        for (std::size_t place = 0; place < top.size(); ++place) {
            const auto& line = top[place];
            if (!contains(page, place, line))
                continue;
            const auto key = keyOf(line);
            const auto words = Text::words(line);
            for (std::size_t other = 0; other < tops_.size(); ++other) {
                if (other == page || place >= tops_[other].size() || tops_[other][place] == line ||
                    keyOf(tops_[other][place]) != key)
                    continue;
                const auto theirs = Text::words(tops_[other][place]);
                if (theirs.size() != words.size())
                    continue;
                const auto differs = std::ranges::mismatch(words, theirs).in1;
                return differs == words.end() ? std::nullopt : leadingPageNumber(*differs);
            }
            return std::nullopt;
        }
        return std::nullopt;
    }
    std::size_t pageCount() const { return tops_.size(); }

    /// Whether the line in this place atop the page is the running head.
    bool contains(std::size_t page, std::size_t place, const std::string& line) const {
        const auto key = std::pair(place, keyOf(line));
        const auto isOnHalf = [&](const auto& counts, std::size_t pages) {
            const auto found = counts.find(key);
            return found != counts.end() && found->second > 1 && found->second * 2 >= pages;
        };
        const auto side = page % 2;
        return isOnHalf(pages_, tops_.size()) || isOnHalf(pagesOnSide_[side], (tops_.size() + 1 - side) / 2);
    }

    /// The line without the numbers at its start and end, when more than one word is left: "Annual Report 2025 · 3"
    /// and "4 – Annual Report 2025" are "Annual Report" on every page, while "Chapter 3" stays a line of its own.
    static std::string keyOf(const std::string& whole) {
        const auto line = withoutRomanNumberAtEdges(withoutPageMarkAtEdges(whole));
        // Read a character at a time, as a pattern would take time that grows with the square of a line of numbers
        // or worse.
        const auto isEdge = [](char32_t c) {
            return Text::isNumber(c) || Text::isPunctuation(c) || Text::isSymbol(c) || Text::isWhitespace(c);
        };
        std::string_view rest = line;
        std::size_t offset = 0;
        if (!rest.empty() && Text::isNumber(Text::nextCodePoint(rest, offset))) {
            while (offset < rest.size()) {
                const auto at = offset;
                if (!isEdge(Text::nextCodePoint(rest, offset))) {
                    offset = at;
                    break;
                }
            }
            rest.remove_prefix(offset);
        }
        std::optional<std::size_t> edgeStart;
        bool endsWithNumber = false;
        for (offset = 0; offset < rest.size();) {
            const auto at = offset;
            const auto c = Text::nextCodePoint(rest, offset);
            if (!isEdge(c))
                edgeStart.reset();
            else if (!edgeStart)
                edgeStart = at;
            endsWithNumber = Text::isNumber(c);
        }
        if (endsWithNumber)
            rest = rest.substr(0, *edgeStart);
        const auto bare = Text::trim(rest);
        return Text::words(bare).size() < 2 ? whole : std::string(bare);
    }

private:
    /// The line without a page number in roman numerals that a mark sets apart at its start or end: "Annual Report
    /// 2025 \u00b7 ii" and "IV | Annual Report 2025" are "Annual Report 2025", while "World War II" stays whole.
    static std::string_view withoutRomanNumberAtEdges(std::string_view line) {
        static const Regex roman(pageNumber);
        const auto isMark = [](std::string_view word) {
            return Text::consistsOf(word, [](char32_t c) { return Text::isPunctuation(c) || Text::isSymbol(c); });
        };
        const auto isRoman = [](std::string_view word) {
            return !Text::containsAny(word, Text::isNumber) && roman.matchesWhole(word);
        };
        const auto words = Text::words(line);
        if (words.size() < 4)
            return line;
        if (isRoman(words.back()) && isMark(words[words.size() - 2])) {
            const auto& kept = words[words.size() - 3];
            return line.substr(0, static_cast<std::size_t>(kept.data() - line.data()) + kept.size());
        }
        if (isRoman(words[0]) && isMark(words[1]))
            return line.substr(static_cast<std::size_t>(words[2].data() - line.data()));
        return line;
    }

    /// The line without a page mark of words at its start or end: "Page 3 — Annual Report" and "Annual Report · Seite 3
    /// von 8" are "— Annual Report" and "Annual Report ·".
    static std::string_view withoutPageMarkAtEdges(std::string_view line) {
        static constexpr std::array<std::string_view, 25> pageWords = {
            "page",   "pages", "pg",    "pg.",   "p.",        "pp.",      "seite", "s.",     "página",
            "pagina", "pág.",  "pag.",  "blz.",  "bladzijde", "strona",   "str.",  "strana", "sida",
            "side",   "sivu",  "oldal", "sayfa", "стр.",      "страница", "σελίδα"};
        static constexpr std::array<std::string_view, 12> ofWords = {"of", "von", "de", "di", "sur", "van",
                                                                     "z",  "av",  "af", "из", "από", "/"};
        const auto isIn = [](const auto& list, std::string_view word) {
            return std::ranges::find(list, Text::lowercased(word)) != list.end();
        };
        const auto isNumber = [](std::string_view word) {
            return !word.empty() &&
                   (Text::consistsOf(word, [](char32_t c) { return Text::isNumber(c) || c == '/'; }) ||
                    Text::consistsOf(word,
                                     [](char32_t c) {
                                         return std::u32string_view(U"ivxlcdm").find(c) != std::u32string_view::npos;
                                     }) ||
                    Text::consistsOf(word, [](char32_t c) {
                        return std::u32string_view(U"IVXLCDM").find(c) != std::u32string_view::npos;
                    }));
        };
        const auto words = Text::words(line);
        std::size_t first = 0;
        std::size_t last = words.size();
        // "Page 3" or "Page 3 of 8", with a word for "page" before it, at either end and with words left between.
        const auto markFrom = [&](std::size_t at) -> std::size_t {
            if (at + 1 >= last || !isIn(pageWords, words[at]) || !isNumber(words[at + 1]))
                return 0;
            return at + 3 < last && isIn(ofWords, words[at + 2]) && isNumber(words[at + 3]) ? 4 : 2;
        };
        if (const auto length = markFrom(0); length > 0 && length < last)
            first = length;
        for (std::size_t length : {4, 2}) {
            if (last >= first + length + 1 && markFrom(last - length) == length) {
                last -= length;
                break;
            }
        }
        if (first == 0 && last == words.size())
            return line;
        const auto start = static_cast<std::size_t>(words[first].data() - line.data());
        const auto end = static_cast<std::size_t>(words[last - 1].data() - line.data()) + words[last - 1].size();
        return line.substr(start, end - start);
    }

    std::map<std::pair<std::size_t, std::string>, std::size_t> pages_;
    /// As `pages_`, for the first page and every second one after it, and for the others.
    std::array<std::map<std::pair<std::size_t, std::string>, std::size_t>, 2> pagesOnSide_;
    std::vector<std::vector<std::string>> tops_;
};

/// The first lines of the page that are no page marks.
std::vector<std::string> topOf(std::string_view page) {
    std::vector<std::string> top;
    for (const auto each : Text::lines(page)) {
        const auto line = Text::trim(each);
        if (line.empty() || isPageMark(line))
            continue;
        top.emplace_back(line);
        if (top.size() == RunningHeads::linesAtop)
            break;
    }
    return top;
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

/// A first page with no more words than this, such as a title, a subtitle, an author and a date, is a title page.
constexpr std::size_t mostWordsOfTitlePage = 40;

/// The first line of the page that is no page mark, unless it is too long to be a heading. Below the document's running
/// head (but on a title page, where it is the document's title) or a line that headed an earlier page, a section's
/// running head, the next line may head the page in its place.
std::optional<std::string> headingOf(std::size_t page, const RunningHeads& running, const StringSet& earlier,
                                     bool isTitlePage) {
    const auto& top = running.top(page);
    bool isBelowRunningHead = false;
    for (std::size_t place = 0; place < top.size(); ++place) {
        const auto& line = top[place];
        const bool isRunningHead = !(page == 0 && isTitlePage) && running.contains(page, place, line);
        const bool isRepeat = isRunningHead || earlier.contains(line);
        if (isRepeat && !std::exchange(isBelowRunningHead, true))
            continue;
        if (isRepeat || Text::isLongerThan(line, PDFIntelligenceService::longestHeading) ||
            (isBelowRunningHead && !looksLikeHeading(line)))
            return std::nullopt;
        return line;
    }
    return std::nullopt;
}

/// How a word that the page breaks at a line's end with a hyphen ("re-", "port") is read.
enum class Hyphenated { asWritten, joined, joinedWithHyphen };

/// Whether a hyphen at `offset` ends the line within a word: a letter before it, and a letter after the line break.
bool breaksWord(std::string_view text, std::size_t offset, std::size_t hyphenEnd) {
    if (offset == 0)
        return false;
    // The start of the code point before the hyphen.
    auto before = offset - 1;
    while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80)
        --before;
    if (!Text::isLetter(Text::nextCodePoint(text, before)))
        return false;
    auto next = hyphenEnd;
    bool isBreak = false;
    while (next < text.size()) {
        auto after = next;
        const auto codePoint = Text::nextCodePoint(text, after);
        if (!Text::isWhitespace(codePoint))
            return isBreak && Text::isLetter(codePoint);
        isBreak = isBreak || Text::isNewline(codePoint);
        next = after;
    }
    return false;
}

/// A text with each run of white space as one space, and for each of its bytes the offset in the text it came from,
/// so that a phrase is found across the line breaks of the page. A soft hyphen is left out, as the page shows none.
struct Collapsed {
    explicit Collapsed(std::string_view from, Hyphenated hyphenated = Hyphenated::asWritten) {
        bool isInBrokenWord = false;
        for (std::size_t offset = 0; offset < from.size();) {
            const auto start = offset;
            const auto codePoint = Text::nextCodePoint(from, offset);
            const bool isSoft = codePoint == U'\u00AD';
            if ((isSoft || codePoint == U'-' || codePoint == U'\u2010') && hyphenated != Hyphenated::asWritten &&
                breaksWord(from, start, offset)) {
                isInBrokenWord = true;
                if (isSoft || hyphenated == Hyphenated::joined)
                    continue;
            } else if (isSoft || (isInBrokenWord && Text::isWhitespace(codePoint))) {
                continue;
            } else {
                isInBrokenWord = false;
            }
            if (Text::isWhitespace(codePoint)) {
                if (!text.empty() && text.back() != ' ') {
                    text.push_back(' ');
                    origins.push_back(start);
                }
                continue;
            }
            text.append(from.substr(start, offset - start));
            for (auto each = start; each < offset; ++each)
                origins.push_back(each);
        }
    }

    std::string text;
    std::vector<std::size_t> origins;
};

struct TextWithOrigins {
    std::string text;
    std::vector<std::size_t> origins;
};

/// The text without the lines that stand between a page's end and the next page's text: page marks, and short lines
/// that the text holds more than once, with or without a page number, as running heads and feet. For each byte, the
/// offset in the text it came from.
TextWithOrigins withoutPageFurniture(std::string_view from) {
    std::map<std::string, std::size_t> counts;
    for (const auto each : Text::lines(from)) {
        const auto line = Text::trim(each);
        if (!line.empty() && !Text::isLongerThan(line, PDFIntelligenceService::longestHeading))
            ++counts[RunningHeads::keyOf(std::string(line))];
    }
    TextWithOrigins kept;
    for (const auto each : Text::lines(from)) {
        const auto offset = static_cast<std::size_t>(each.data() - from.data());
        const auto line = Text::trim(each);
        const auto found = line.empty() ? counts.end() : counts.find(RunningHeads::keyOf(std::string(line)));
        const bool isFurniture = !line.empty() && (isPageMark(line) || (found != counts.end() && found->second > 1));
        const auto end = std::min(from.size(), offset + each.size() + 1);
        for (auto at = isFurniture ? offset + each.size() : offset; at < end; ++at) {
            kept.text.push_back(from[at]);
            kept.origins.push_back(at);
        }
    }
    return kept;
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
    RunningHeads running;
    bool isTitlePage = false;
    std::optional<int> firstPageMark;
    for (int index = 0; index < summary.pageCount && !stop.stop_requested(); ++index) {
        const auto page = pageText(index).value_or("");
        if (index == 0) {
            isTitlePage = Text::words(page).size() <= mostWordsOfTitlePage;
            for (const auto line : Text::lines(page)) {
                if ((firstPageMark = numberOfPageMark(Text::trim(line))))
                    break;
            }
        }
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
        running.add(topOf(page));
    }
    // A page that shows a number past the first, as the foreword at "ii" does, is no title page however few its words.
    // A lone number beyond the last page is more likely a year.
    const auto shown = running.pageCount() == 0 ? std::nullopt : running.numberBesideHead(0);
    const bool isFirstNumber =
        shown.value_or(1) == 1 && (firstPageMark.value_or(1) == 1 || *firstPageMark > summary.pageCount);
    isTitlePage = isTitlePage && isFirstNumber;
    StringSet headings;
    for (std::size_t index = 0; index < running.pageCount() && summary.headings.size() < mostHeadings; ++index) {
        if (auto heading = headingOf(index, running, headings, isTitlePage)) {
            headings.insert(*heading);
            summary.headings.push_back({.page = static_cast<int>(index) + 1, .text = std::move(*heading)});
        }
    }
    summary.text.resize(Text::prefix(summary.text, longestText).size());
    return summary;
}

std::string PDFIntelligenceService::find(std::string_view section, const PDFDocumentSummary& summary) const {
    const auto query = Text::trim(section);
    if (query.empty())
        return "Enter a heading or phrase to find.";
    const Collapsed phrase(query);
    std::optional<Collapsed> collapsed;
    std::optional<std::pair<std::size_t, std::size_t>> match;
    const auto findIn = [&](std::string_view text) {
        for (const auto hyphenated : {Hyphenated::asWritten, Hyphenated::joined, Hyphenated::joinedWithHyphen}) {
            collapsed.emplace(text, hyphenated);
            if ((match = Text::findIgnoringCase(collapsed->text, phrase.text)))
                return;
        }
    };
    findIn(summary.text);
    // Then without what stands between the pages, for a phrase that runs on to the next page.
    std::optional<TextWithOrigins> unfurnished;
    if (!match) {
        unfurnished = withoutPageFurniture(summary.text);
        findIn(unfurnished->text);
    }
    if (!match)
        return fmt::format("“{}” was not found in this PDF.", query);
    const std::string_view text = summary.text;
    const auto origin = [&](std::size_t offset) {
        const auto inSource = collapsed->origins[offset];
        return unfurnished ? unfurnished->origins[inSource] : inSource;
    };
    const auto found = std::pair(origin(match->first), origin(match->second - 1) + 1);
    const auto before = Text::suffix(text.substr(0, found.first), excerptBefore);
    const auto after = Text::prefix(text.substr(found.second), excerptAfter);
    const auto start = startOfWords(text, static_cast<std::size_t>(before.data() - text.data()), found.first);
    const auto end = endOfWords(text, found.second + after.size(), found.second);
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
