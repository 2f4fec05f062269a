#include "Platform/Inference/WordPiece.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick {
namespace {

constexpr std::string_view wordStart = "\u2581";
constexpr std::size_t longestWord = 100;

bool isIdeograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF) ||
           (c >= 0x2A700 && c <= 0x2CEAF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

/// Every ASCII mark that is neither letter, digit nor space counts, "$" and "+" too.
bool standsAlone(char32_t c) {
    if (c < 0x80)
        return (c > 0x20 && c < 0x30) || (c > 0x39 && c < 0x41) || (c > 0x5A && c < 0x61) || (c > 0x7A && c < 0x7F);
    return Text::isPunctuation(c) || isIdeograph(c);
}

/// The words of the text, each mark of punctuation and ideograph one, without control characters.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words(1);
    const auto endWord = [&] {
        if (!words.back().empty())
            words.emplace_back();
    };
    for (std::size_t offset = 0; offset < text.size();) {
        const auto start = offset;
        const auto c = Text::nextCodePoint(text, offset);
        if (Text::isWhitespace(c)) {
            endWord();
        } else if (c == 0 || c == 0xFFFD || Text::isControl(c)) {
            continue;
        } else if (standsAlone(c)) {
            endWord();
            words.back() = text.substr(start, offset - start);
            words.emplace_back();
        } else {
            words.back() += text.substr(start, offset - start);
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

} // namespace

WordPiece::WordPiece(const std::vector<std::string_view>& pieces, std::int32_t first, std::int32_t last,
                     std::int32_t unknown)
    : first_(first), last_(last), unknown_(unknown) {
    for (const auto piece : pieces)
        spellings_ += piece;
    std::size_t offset = 0;
    pieces_.reserve(pieces.size());
    for (std::size_t number = 0; number < pieces.size(); ++number) {
        pieces_.emplace_back(std::string_view(spellings_).substr(offset, pieces[number].size()),
                             static_cast<std::int32_t>(number));
        offset += pieces[number].size();
    }
    std::ranges::sort(pieces_);
}

std::int32_t WordPiece::find(std::string_view piece) const {
    const auto found = std::ranges::lower_bound(pieces_, piece, {}, &std::pair<std::string_view, std::int32_t>::first);
    return found != pieces_.end() && found->first == piece ? found->second : -1;
}

std::vector<std::int32_t> WordPiece::tokens(std::string_view text, std::size_t most) const {
    std::vector<std::int32_t> tokens{first_};
    const auto room = most < 2 ? 0 : most - 2;
    std::string candidate;
    for (const auto& word : wordsOf(text)) {
        if (tokens.size() - 1 >= room)
            break;
        // The offsets at which its characters begin, and its end.
        std::vector<std::size_t> bounds;
        for (std::size_t offset = 0; offset < word.size(); Text::nextCodePoint(word, offset))
            bounds.push_back(offset);
        bounds.push_back(word.size());
        std::vector<std::int32_t> cut;
        for (std::size_t start = 0; start + 1 < bounds.size() && bounds.size() <= longestWord + 1;) {
            auto end = bounds.size() - 1;
            std::int32_t piece = -1;
            for (; end > start; --end) {
                candidate.assign(start == 0 ? wordStart : "");
                candidate += std::string_view(word).substr(bounds[start], bounds[end] - bounds[start]);
                if ((piece = find(candidate)) >= 0)
                    break;
            }
            if (piece < 0) {
                cut.clear();
                break;
            }
            cut.push_back(piece);
            start = end;
        }
        if (cut.empty())
            cut.push_back(unknown_);
        for (const auto piece : cut)
            if (tokens.size() - 1 < room)
                tokens.push_back(piece);
    }
    tokens.push_back(last_);
    return tokens;
}

} // namespace Harnwick
