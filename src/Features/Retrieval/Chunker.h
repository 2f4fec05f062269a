#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Harnwick::Chunker {

/// Pieces of at most `size` characters, each of which begins some `overlap` characters before the one before ends.
/// Pieces begin and end between words, so that none shows a cut word; only a word longer than a piece is cut.
std::vector<std::string> chunk(std::string_view text, std::size_t size = 800, std::size_t overlap = 120);

} // namespace Harnwick::Chunker
