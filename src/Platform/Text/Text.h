#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Text is UTF-8. A "character" is a grapheme cluster, so a cut never splits an emoji or drops an accent.
/// Results of type `std::string_view` point into the argument. Everything here works on any thread.
namespace Harnwick::Text {

// Characters

std::size_t count(std::string_view text);
/// The first `characters` characters; costs no more than those.
std::string_view prefix(std::string_view text, std::size_t characters);
std::string_view suffix(std::string_view text, std::size_t characters);
std::string_view dropFirst(std::string_view text, std::size_t characters);
bool isLongerThan(std::string_view text, std::size_t characters);
std::vector<std::string_view> characters(std::string_view text);
/// Sentences with the white space that follows them, as Unicode's rules end them in `language` (a code such as "de";
/// none for any). A decimal point ends none, nor does an abbreviation that stands before a name or an example ("Mr.",
/// "e.g.", "z. B."). After another abbreviation, an initial or, in a language that writes an ordinal number with a full
/// stop, a number ("St.", "a.m.", "J.", "3."), the word that follows decides: a sentence ends before a word of the
/// language's closed classes (its articles, pronouns, prepositions, conjunctions), so "St. Its staff" is two sentences
/// and "St. Louis", "am 3. Oktober" or "3,5 Mio. Fahrgäste" one; after a title, a name that begins with such a word
/// ("M. Le Goff", "Sr. De la Fuente") goes on the sentence too. "etc." ends one before a capital. A space between Thai
/// words ends a sentence, an ellipsis one before a capital letter, whether it is three full stops or the one character,
/// and a Japanese quotation that a particle follows ("「…。」と") ends none.
std::vector<std::string_view> sentences(std::string_view text, std::string_view language = {});
/// The nearest word boundary at `offset` or after it, and at it or before it, as Unicode places them: at both ends of
/// a word, between two marks of punctuation, and at the ends of the text. Offsets are in bytes, at characters.
std::size_t wordBoundaryFrom(std::string_view text, std::size_t offset);
std::size_t wordBoundaryUpTo(std::string_view text, std::size_t offset);
/// The words, numbers and ideographs of a text as Unicode's rules find them, without the spaces and marks between
/// them: "the ferry’s Saint-Malo run" is "the", "ferry’s", "Saint", "Malo" and "run"; "4.5" is one.
std::vector<std::string_view> wordsOf(std::string_view text);

// Code points

/// Decodes the code point at `offset` and moves past it. A malformed sequence gives U+FFFD.
char32_t nextCodePoint(std::string_view text, std::size_t& offset);
void append(std::string& text, char32_t codePoint);

using CharacterSet = bool (*)(char32_t);

/// Spaces and line breaks.
bool isWhitespace(char32_t);
/// The tab and Unicode's space separators.
bool isSpace(char32_t);
/// LF, VT, FF, CR, NEL, U+2028 and U+2029.
bool isNewline(char32_t);
bool isLetter(char32_t);
bool isNumber(char32_t);
/// Letters, marks and numbers.
bool isAlphanumeric(char32_t);
bool isPunctuation(char32_t);
/// Mathematical, currency and other symbols, and modifiers.
bool isSymbol(char32_t);
bool isUppercase(char32_t);
/// Control and format characters.
bool isControl(char32_t);
/// What shows as nothing, or as a space, or changes how the text around it is ordered: controls, format characters
/// such as the bidirectional ones and the zero-width ones, the other characters that Unicode says to ignore when they
/// cannot be shown, and every space and line break but the ASCII space.
bool isInvisible(char32_t);
/// The characters that reorder the text around them: embeddings, overrides, isolates and direction marks.
bool isBidiControl(char32_t);
/// What a label would show as nothing, as another character or not in its place: every invisible character but the
/// line break, which it shows as one.
bool isHiddenInText(char32_t);
/// The letters of the scripts that are written from right to left.
bool isRightToLeft(char32_t);

/// Each character of `escaped` (the invisible ones, by default), and each byte that is no character, as the
/// percent-escaped bytes that a web address carries in its place: "%E2%80%AE".
std::string withInvisibleEscaped(std::string_view text, CharacterSet escaped = isInvisible);

/// As `withInvisibleEscaped` with `isHiddenInText`, but for a joiner or a variation selector that only does what a
/// script or an emoji needs of it: a joiner between two letters that join, or after a virama, a zero-width joiner
/// between two pictographs, and a variation selector or the tags of a flag where they make a sequence that Unicode's
/// emoji data names. Combining marks past the first few on one character are escaped too, since they draw over the
/// lines around it.
std::string withHiddenInTextEscaped(std::string_view text);

bool containsAny(std::string_view text, CharacterSet);
/// True for the empty text.
bool consistsOf(std::string_view text, CharacterSet);

bool isASCII(std::string_view text);
bool isValidUTF8(std::string_view text);
/// Replaces malformed sequences and NUL with U+FFFD, which makes any bytes safe to show.
std::string repaired(std::string_view text);
/// The length of `bytes` without a sequence that is cut short at its end, for text that arrives in pieces.
std::size_t completeUTF8Length(std::string_view bytes);

// Trimming, splitting and joining

std::string_view trim(std::string_view text, CharacterSet = isWhitespace);
std::string_view trimStart(std::string_view text, CharacterSet = isWhitespace);
std::string_view trimEnd(std::string_view text, CharacterSet = isWhitespace);
bool isBlank(std::string_view text);
std::string_view withoutPrefix(std::string_view text, std::string_view prefix);
std::string_view withoutSuffix(std::string_view text, std::string_view suffix);

/// Keeps empty pieces.
std::vector<std::string_view> split(std::string_view text, std::string_view separator);
/// The non-empty runs between separators.
std::vector<std::string_view> words(std::string_view text, CharacterSet isSeparator = isWhitespace);
/// Keeps empty lines. CR LF is one break.
std::vector<std::string_view> lines(std::string_view text, CharacterSet isBreak = isNewline);
/// What stands before and after the first `separator`.
std::optional<std::pair<std::string_view, std::string_view>> splitOnce(std::string_view text,
                                                                       std::string_view separator);

template <typename Pieces = std::initializer_list<std::string_view>>
std::string join(const Pieces& pieces, std::string_view separator) {
    std::string result;
    for (std::string_view before; const auto& piece : pieces)
        result.append(std::exchange(before, separator)).append(piece);
    return result;
}

/// Trims, and turns each run of white space into one space.
std::string collapseWhitespace(std::string_view text);
std::string replaceAll(std::string_view text, std::string_view target, std::string_view replacement);

// Case and comparison, all independent of the locale but `compareNaturally`

std::string lowercased(std::string_view text);
std::string uppercased(std::string_view text);
/// Each word begins in upper case and goes on in lower case.
std::string capitalized(std::string_view text);
/// Leaves other bytes alone, so offsets stay the same.
std::string lowercasedASCII(std::string_view text);
/// Form C, in which canonically equivalent texts are equal.
std::string normalized(std::string_view text);
/// Whether `normalized` gives the text back as it is, found without a copy of it.
bool isNormalized(std::string_view text);
/// For comparing without regard to case.
std::string caseFolded(std::string_view text);
/// For searching without regard to case and accents.
std::string searchFolded(std::string_view text);

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}
bool containsIgnoringCase(std::string_view text, std::string_view part);
bool containsIgnoringCaseAndAccents(std::string_view text, std::string_view part);
/// The bytes of `text` where `part` first stands when both are in small letters, whatever that does to their lengths.
std::optional<std::pair<std::size_t, std::size_t>> findIgnoringCase(std::string_view text, std::string_view part);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);
bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix);
/// The order of a file manager, in which "a9" precedes "A10": negative, zero or positive.
int compareNaturally(std::string_view a, std::string_view b);

// Numbers; the whole text must be the number

std::optional<std::int64_t> toInteger(std::string_view text);
/// Finite numbers only.
std::optional<double> toDouble(std::string_view text);
/// With the user's grouping separators.
std::string grouped(std::int64_t number);
/// With exactly this many digits after the user's decimal separator.
std::string decimal(double number, int fractionDigits);
/// The number, grouped, and the noun that agrees with it: `counted(1, "page", "pages")` is "1 page"; 0 and 2 take
/// the plural.
std::string counted(std::int64_t count, std::string_view singular, std::string_view plural);

} // namespace Harnwick::Text
