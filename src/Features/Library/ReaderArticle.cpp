#include "Features/Library/ReaderArticle.h"

#include "Platform/Text/Text.h"

namespace Harnwick::ReaderArticle {

std::string body(std::string_view readerText, std::string_view title) {
    const auto heading = Text::trim(title);
    auto lines = Text::lines(readerText);
    std::size_t first = 0;
    while (first < lines.size()) {
        const auto line = Text::trim(lines[first]);
        if (!line.empty() && line != heading)
            break;
        ++first;
    }
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(first));
    return Text::join(lines, "\n");
}

} // namespace Harnwick::ReaderArticle
