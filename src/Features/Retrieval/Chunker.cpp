#include "Features/Retrieval/Chunker.h"

#include "Platform/Text/Text.h"

namespace Harnwick::Chunker {

std::vector<std::string> chunk(std::string_view text, std::size_t size, std::size_t overlap) {
    const auto step = size > overlap ? size - overlap : 1;
    std::vector<std::string> chunks;
    for (; !text.empty(); text = Text::dropFirst(text, step)) {
        if (chunks.emplace_back(Text::prefix(text, size)).size() == text.size())
            break;
    }
    return chunks;
}

} // namespace Harnwick::Chunker
