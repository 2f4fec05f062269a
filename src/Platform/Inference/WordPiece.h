#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// Cuts a text into the pieces of a WordPiece vocabulary that keeps letter case and accents, as the models trained on
/// one cut it: llama.cpp's own cutting folds every letter to lower case and takes accents apart, which gives such a
/// model other tokens than it learned ("Déclaration" loses its word). Control characters go, every space and line break
/// parts words, each mark of punctuation and each ideograph stands alone, and each word is cut into the longest pieces
/// that the vocabulary has from its start; a word that cannot be cut so, or of more than 100 characters, is unknown.
class WordPiece {
public:
    /// The vocabulary's pieces in the order of their numbers, spelled as in the model's file: a piece that begins a
    /// word after "▁", one that goes on a word bare, a control token as it is. `first` and `last` stand around the
    /// text, `unknown` for a word.
    WordPiece(const std::vector<std::string_view>& pieces, std::int32_t first, std::int32_t last, std::int32_t unknown);

    /// At most `most` tokens, the first and the last among them.
    std::vector<std::int32_t> tokens(std::string_view text, std::size_t most) const;

private:
    std::int32_t find(std::string_view piece) const;

    std::string spellings_;
    /// Into `spellings_`, in order of their bytes.
    std::vector<std::pair<std::string_view, std::int32_t>> pieces_;
    std::int32_t first_;
    std::int32_t last_;
    std::int32_t unknown_;
};

} // namespace Harnwick
