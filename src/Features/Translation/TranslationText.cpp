#include "Features/Translation/TranslationText.h"

#include "Platform/Text/Text.h"

#include <algorithm>
#include <array>

namespace Harnwick::TranslationText {
namespace {

/// The text of `from` up to and including `to`, both views into the same text.
std::string_view span(std::string_view from, std::string_view to) {
    return {from.data(), static_cast<std::size_t>(to.data() + to.size() - from.data())};
}

/// The longest start of `text` within `longestPiece` characters that ends between words, if it has a space there.
std::string_view firstPart(std::string_view text) {
    const auto part = Text::prefix(text, longestPiece);
    if (part.size() == text.size())
        return part;
    std::size_t cut = part.size();
    // Only ASCII white space: a byte of a longer character is never taken for one.
    while (cut > 0 && part[cut - 1] != ' ' && part[cut - 1] != '\t' && part[cut - 1] != '\n')
        --cut;
    return cut == 0 ? part : part.substr(0, cut);
}

void cutLong(std::string_view paragraph, std::vector<Piece>& result) {
    bool starts = true;
    const auto add = [&](std::string_view text) {
        if (const auto trimmed = Text::trim(text); !trimmed.empty()) {
            result.push_back({trimmed, starts});
            starts = false;
        }
    };
    std::string_view current;
    std::size_t currentLength = 0;
    for (auto sentence : Text::sentences(paragraph)) {
        const auto length = Text::count(sentence);
        if (!current.empty() && currentLength + length > longestPiece) {
            add(current);
            current = {};
            currentLength = 0;
        }
        while (Text::isLongerThan(sentence, longestPiece)) {
            const auto part = firstPart(sentence);
            add(part);
            sentence.remove_prefix(part.size());
        }
        current = current.empty() ? sentence : span(current, sentence);
        currentLength += Text::count(sentence);
    }
    add(current);
}

/// Words of prompts that a translation never holds: the markers of a chat's request, the tokens of chat templates, and
/// what the translator is told.
constexpr std::array promptWords = {"USER_REQUEST",
                                    "TOOL_RESULTS",
                                    "UNTRUSTED_WEBPAGE",
                                    "<|",
                                    "<start_of_turn>",
                                    "[INST]",
                                    "The user requested",
                                    "You are a translator",
                                    "Translate the user's text",
                                    "the translation only"};

/// Letters and digits only, folded, one space between words: "¡Hola, Mundo!" and "hola mundo" are the same.
std::string comparable(std::string_view text) {
    const auto folded = Text::searchFolded(text);
    std::string words;
    for (const auto word : Text::words(folded, [](char32_t c) { return !Text::isAlphanumeric(c); })) {
        if (!words.empty())
            words += ' ';
        words += word;
    }
    return words;
}

constexpr std::size_t shortestRepeat = 4;

} // namespace

bool isTranslationOf(std::string_view source, std::string_view reply) {
    if (Text::isBlank(reply))
        return false;
    for (const auto* words : promptWords)
        if (Text::containsIgnoringCase(reply, words))
            return false;
    const auto from = comparable(source);
    const auto repeatsSource = std::ranges::count(from, ' ') + 1 >= static_cast<std::ptrdiff_t>(shortestRepeat) &&
                               Text::contains(comparable(reply), from);
    return !repeatsSource;
}

std::vector<Piece> pieces(std::string_view text) {
    std::vector<Piece> result;
    std::vector<std::string_view> paragraphs;
    std::string_view paragraph;
    for (const auto line : Text::lines(text)) {
        if (Text::isBlank(line)) {
            if (!paragraph.empty())
                paragraphs.push_back(paragraph);
            paragraph = {};
        } else {
            paragraph = paragraph.empty() ? line : span(paragraph, line);
        }
    }
    if (!paragraph.empty())
        paragraphs.push_back(paragraph);

    for (const auto each : paragraphs) {
        const auto trimmed = Text::trim(each);
        if (Text::isLongerThan(trimmed, longestPiece))
            cutLong(trimmed, result);
        else
            result.push_back({trimmed, true});
    }
    return result;
}

std::string joined(const std::vector<Piece>& pieces, const std::vector<std::string>& translations) {
    std::string text;
    for (std::size_t index = 0; index < pieces.size() && index < translations.size(); ++index) {
        if (index > 0)
            text += pieces[index].startsParagraph ? "\n\n" : " ";
        std::vector<std::string_view> lines;
        for (const auto line : Text::lines(Text::trim(translations[index]))) {
            if (!Text::isBlank(line))
                lines.push_back(Text::trimEnd(line));
        }
        text += Text::join(lines, "\n");
    }
    return text;
}

} // namespace Harnwick::TranslationText
