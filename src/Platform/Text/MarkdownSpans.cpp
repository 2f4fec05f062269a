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

/// The length of the address that starts the text, or 0 where there is none.
std::size_t addressLength(std::string_view text) {
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const auto codePoint = Text::nextCodePoint(text, offset);
        if (Text::isWhitespace(codePoint) || Text::isControl(codePoint) || codePoint == '<' || codePoint == 0xFFFD ||
            endsClause(codePoint))
            break;
        end = offset;
    }
    while (end > 0) {
        auto last = end - 1;
        while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80)
            --last;
        auto offset = last;
        const auto codePoint = Text::nextCodePoint(text, offset);
        const auto address = text.substr(0, end);
        const auto isUnbalanced = [&](char open, char close) {
            return codePoint == static_cast<char32_t>(close) &&
                   std::ranges::count(address, open) < std::ranges::count(address, close);
        };
        const bool closesSentence =
            codePoint < 0x80
                ? std::string_view("?!.,:;*_~'\"").find(static_cast<char>(codePoint)) != std::string_view::npos
                : Text::isPunctuation(codePoint);
        if (!closesSentence && !isUnbalanced('(', ')') && !isUnbalanced('[', ']'))
            break;
        end = last;
    }
    const auto host = text.substr(0, end).substr(text.find("://") + 3);
    std::size_t first = 0;
    return host.empty() || !Text::isAlphanumeric(Text::nextCodePoint(host, first)) ? 0 : end;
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
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] != 'h' && text[at] != 'H')
                continue;
            if (!startsAddress(text, at))
                continue;
            const auto length = addressLength(text.substr(at));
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
