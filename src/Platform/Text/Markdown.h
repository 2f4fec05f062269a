#pragma once

#include "Platform/Text/InlineMarkdown.h"

#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// A block of a Markdown text: what a model writes, a report, release notes.
struct MarkdownBlock {
    enum class Kind { paragraph, heading, quote, bullets, numbers, item, code, table, rule };
    enum class Alignment { start, center, end };

    Kind kind = Kind::paragraph;
    /// A heading's level, from 1 to 6.
    int level = 0;
    /// The number of a numbered list's first item.
    int start = 1;
    /// Of an item of a list of tasks: whether the task is done. Other items are neither.
    std::optional<bool> isDone;
    /// What a paragraph or heading says, and a code block's lines, as one run of code.
    std::vector<TextRun> text;
    /// What a quote or an item holds, and a list's items.
    std::vector<MarkdownBlock> blocks;
    /// A table's rows, the header first, each with one cell a column.
    std::vector<std::vector<std::vector<TextRun>>> rows;
    int headerRows = 0;
    std::vector<Alignment> columns;

    bool operator==(const MarkdownBlock&) const = default;
};

/// Reads the blocks of GitHub's dialect: paragraphs, headings, quotes, lists, fenced and indented code, tables and
/// rules, each with the inline parts that `parseInlineMarkdown` reads. HTML stays text, and a line break within a
/// paragraph stays a line break, as people who write to a chat mean it.
std::vector<MarkdownBlock> parseMarkdown(std::string_view markdown);

/// The text as it is shown, without its marks: for what a screen reader says of it.
std::string plainText(const std::vector<MarkdownBlock>& blocks);

} // namespace Harnwick
