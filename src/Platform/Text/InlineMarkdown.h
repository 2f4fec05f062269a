#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

struct TextRun {
    std::string text;
    bool isBold = false;
    bool isItalic = false;
    bool isStruck = false;
    bool isCode = false;
    std::optional<std::string> link;

    bool operator==(const TextRun&) const = default;
};

/// Reads emphasis, code spans, links and escapes within each line. Blocks and HTML stay text, and so does every
/// space and line break.
std::vector<TextRun> parseInlineMarkdown(std::string_view markdown);

} // namespace Harnwick
