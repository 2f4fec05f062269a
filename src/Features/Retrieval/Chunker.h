#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Harnwick::Chunker {

/// Pieces of `size` characters, each of which begins with the last `overlap` characters of the one before.
std::vector<std::string> chunk(std::string_view text, std::size_t size = 800, std::size_t overlap = 120);

} // namespace Harnwick::Chunker
