#pragma once

#include <string>
#include <string_view>
#include <vector>

/// How a text is cut into pieces that a model translates one at a time, and put together again.
namespace Harnwick::TranslationText {

/// A paragraph longer than this, in characters, is cut at the ends of its sentences.
constexpr std::size_t longestPiece = 1'200;

struct Piece {
    /// Trimmed, never empty. Points into the text that was cut.
    std::string_view text;
    /// False for the second and later pieces of a long paragraph.
    bool startsParagraph = true;

    bool operator==(const Piece&) const = default;
};

/// Paragraphs end at blank lines; a paragraph of more than `longestPiece` characters is cut between sentences into
/// pieces of at most that many (a longer sentence between words, or anywhere when it has no spaces).
std::vector<Piece> pieces(std::string_view text);

/// The translations of the pieces in their order: paragraphs with a blank line between them, the pieces of one
/// paragraph with a space. A blank line inside a translation becomes a line break, so that a paragraph stays one.
std::string joined(const std::vector<Piece>& pieces, const std::vector<std::string>& translations);

/// Whether a model's reply to one piece can stand as its translation: it is not blank, does not repeat a source of four
/// words or more, and holds none of the words of a prompt, such as request markers or the translator's instruction. A
/// short source, such as a name, may come back as it was.
bool isTranslationOf(std::string_view source, std::string_view reply);

} // namespace Harnwick::TranslationText
