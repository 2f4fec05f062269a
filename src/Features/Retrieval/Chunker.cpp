#include "Features/Retrieval/Chunker.h"

#include "Platform/Text/Text.h"

namespace Harnwick::Chunker {
namespace {

/// Only ASCII white space: a byte of a longer character is never taken for one.
bool isBreak(char byte) {
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

/// Where `piece` ends between words: after its last word that a break follows, or the whole piece when it has none.
std::size_t endBetweenWords(std::string_view piece, std::string_view text) {
    if (piece.size() < text.size() && isBreak(text[piece.size()]))
        return piece.size();
    auto end = piece.size();
    while (end > 0 && !isBreak(piece[end - 1]))
        --end;
    return end == 0 ? piece.size() : end;
}

/// The start of the word at `offset`, if one begins after the start of the text; otherwise the start of the next
/// word within `limit`; otherwise `offset`, which then cuts a word that has no break in it.
std::size_t startOfWord(std::string_view text, std::size_t offset, std::size_t limit) {
    auto start = offset;
    while (start > 0 && !isBreak(text[start - 1]))
        --start;
    if (start > 0)
        return start;
    auto next = offset;
    while (next < limit && !isBreak(text[next]))
        ++next;
    return next < limit ? next : offset;
}

} // namespace

std::vector<std::string> chunk(std::string_view text, std::size_t size, std::size_t overlap) {
    const auto step = size > overlap ? size - overlap : 1;
    std::vector<std::string> chunks;
    while (!text.empty()) {
        const auto piece = Text::prefix(text, size);
        if (piece.size() == text.size()) {
            chunks.emplace_back(piece);
            break;
        }
        const auto end = endBetweenWords(piece, text);
        chunks.emplace_back(Text::trimEnd(piece.substr(0, end)));
        // The next piece begins about `overlap` characters before this one ends, never after it.
        const auto offset = std::min(text.size() - Text::dropFirst(text, step).size(), end);
        text = Text::trimStart(text.substr(startOfWord(text, offset, end)));
    }
    return chunks;
}

} // namespace Harnwick::Chunker
