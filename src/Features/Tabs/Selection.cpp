#include "Features/Tabs/Selection.h"

#include "Platform/Text/Text.h"

namespace Harnwick {

std::optional<std::string> SelectionAI::normalized(std::string_view text) {
    std::string line(Text::prefix(Text::collapseWhitespace(text), 4000));
    if (Text::prefix(line, 2).size() == line.size())
        return std::nullopt;
    return line;
}

} // namespace Harnwick
