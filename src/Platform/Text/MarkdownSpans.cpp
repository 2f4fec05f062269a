#include "Platform/Text/MarkdownSpans.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick {
namespace {

bool hasStyleOf(const TextRun& run, const TextRun& style) {
    return run.isBold == style.isBold && run.isItalic == style.isItalic && run.isStruck == style.isStruck &&
           run.isCode == style.isCode && run.link == style.link;
}

bool startsAddress(std::string_view text, std::size_t at) {
    const auto rest = text.substr(at);
    if (!Text::startsWithIgnoringASCIICase(rest, "http://") && !Text::startsWithIgnoringASCIICase(rest, "https://"))
        return false;
    if (at == 0)
        return true;
    // The code point before: step back over the bytes that continue it.
    auto before = at - 1;
    while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80)
        --before;
    return !Text::isAlphanumeric(Text::nextCodePoint(text, before));
}

/// Punctuation that ends a sentence or a clause of a script that puts no space after it, which no address holds.
bool endsClause(char32_t codePoint) {
    return std::u32string_view(U"。、，．！？；：」』）】》〉…｡､").find(codePoint) != std::u32string_view::npos;
}

/// Where the run of text that may hold an address ends, from an offset on: at white space of any kind, a control,
/// "<", a replacement character or the end of a clause. An address that starts within the run ends there too.
std::size_t endOfRun(std::string_view text, std::size_t from) {
    for (std::size_t offset = from; offset < text.size();) {
        const auto start = offset;
        const auto codePoint = Text::nextCodePoint(text, offset);
        if (Text::isWhitespace(codePoint) || Text::isControl(codePoint) || codePoint == '<' || codePoint == 0xFFFD ||
            endsClause(codePoint))
            return start;
    }
    return text.size();
}

/// The length of the address that starts a run, or 0 where there is none: the run without the punctuation that
/// closes a sentence after it, and without the brackets after it that close one before it.
std::size_t addressLength(std::string_view run) {
    const auto host = run.find("://") + 3;
    std::size_t first = host;
    if (host >= run.size() || !Text::isAlphanumeric(Text::nextCodePoint(run, first)))
        return 0;
    // Counted once: each bracket that is taken off is taken off its count.
    auto opened = std::pair(std::ranges::count(run, '('), std::ranges::count(run, '['));
    auto closed = std::pair(std::ranges::count(run, ')'), std::ranges::count(run, ']'));
    auto end = run.size();
    // The host's first character is neither, so the address keeps it.
    while (end > host) {
        auto last = end - 1;
        while (last > 0 && (static_cast<unsigned char>(run[last]) & 0xC0) == 0x80)
            --last;
        auto offset = last;
        const auto codePoint = Text::nextCodePoint(run, offset);
        if (codePoint == ')' && opened.first < closed.first) {
            --closed.first;
        } else if (codePoint == ']' && opened.second < closed.second) {
            --closed.second;
        } else if (codePoint < 0x80
                       ? std::string_view("?!.,:;*_~'\"").find(static_cast<char>(codePoint)) == std::string_view::npos
                       : !Text::isPunctuation(codePoint)) {
            break;
        }
        end = last;
    }
    return end;
}

} // namespace

void MarkdownSpans::enter(MD_SPANTYPE type, const void* detail) {
    auto span = style();
    span.isBold |= type == MD_SPAN_STRONG;
    span.isItalic |= type == MD_SPAN_EM;
    span.isStruck |= type == MD_SPAN_DEL;
    span.isCode |= type == MD_SPAN_CODE;
    if (type == MD_SPAN_A) {
        const auto& address = static_cast<const MD_SPAN_A_DETAIL*>(detail)->href;
        span.link = std::string(address.text, address.size);
    }
    open_.push_back({type, std::move(span)});
}

void MarkdownSpans::leave(MD_SPANTYPE type) {
    if (!open_.empty() && open_.back().type == type)
        open_.pop_back();
}

void MarkdownSpans::add(MD_TEXTTYPE type, std::string_view text) {
    add(type == MD_TEXT_BR || type == MD_TEXT_SOFTBR ? "\n" : type == MD_TEXT_NULLCHAR ? "\uFFFD" : text);
}

void MarkdownSpans::add(std::string_view text) {
    if (text.empty())
        return;
    const auto current = style();
    if (runs_.empty() || !hasStyleOf(runs_.back(), current)) {
        runs_.push_back(current);
        runs_.back().text.clear();
    }
    runs_.back().text += text;
}

std::vector<TextRun> MarkdownSpans::take() {
    open_.clear();
    return linkingAddresses(std::exchange(runs_, {}));
}

std::vector<TextRun> linkingAddresses(std::vector<TextRun> runs) {
    std::vector<TextRun> linked;
    for (auto& run : runs) {
        if (run.isCode || run.link) {
            linked.push_back(std::move(run));
            continue;
        }
        const std::string_view text = run.text;
        std::size_t plainFrom = 0;
        // Where the run that holds `at` ends: the same for every address that may start within it, so that a run
        // is read once however many starts it holds.
        std::size_t runEnd = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] != 'h' && text[at] != 'H')
                continue;
            if (!startsAddress(text, at))
                continue;
            if (at >= runEnd)
                runEnd = endOfRun(text, at);
            const auto length = addressLength(text.substr(at, runEnd - at));
            if (length == 0)
                continue;
            if (at > plainFrom) {
                linked.push_back(run);
                linked.back().text = text.substr(plainFrom, at - plainFrom);
            }
            linked.push_back(run);
            linked.back().text = text.substr(at, length);
            linked.back().link = linked.back().text;
            at += length - 1;
            plainFrom = at + 1;
        }
        if (plainFrom == 0) {
            linked.push_back(std::move(run));
        } else if (plainFrom < text.size()) {
            linked.push_back(run);
            linked.back().text = text.substr(plainFrom);
        }
    }
    return linked;
}

} // namespace Harnwick
