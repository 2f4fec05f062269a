#pragma once

#include "Platform/UI/View.h"

#include <string>
#include <vector>

namespace Harnwick {

/// Turns the markers of quotes, headings and bullets into plain typography, line by line.
std::string displayMarkdown(std::string_view markdown);

/// Text that a model wrote, with its inline Markdown. It takes the colour of what it stands in.
/// The addresses of its links are the model's too: `openLink` decides what becomes of them.
UI::View MarkdownText(UI::LiveText markdown, std::function<void(std::string address)> openLink);

/// A run of lines of a text: a table, or the lines between tables.
struct MarkdownBlock {
    std::string text;
    bool isTable = false;

    bool operator==(const MarkdownBlock&) const = default;
};

/// A table is two or more lines that begin with "|", one of them a rule such as "|---|:--:|". Blank lines at the ends
/// of the other blocks are dropped.
std::vector<MarkdownBlock> markdownBlocks(std::string_view markdown);
/// The cells of a table's row, trimmed: "| a | b \\| c |" has "a" and "b | c".
std::vector<std::string> tableCells(std::string_view row);
/// Whether a table's line only divides its header from its rows.
bool isTableRule(std::string_view line);

/// A whole text that the program or a model wrote, such as release notes or a report: its lines as `MarkdownText`
/// shows them, and its tables as tables, with the rows above the rule as their header.
UI::View MarkdownDocument(UI::LiveText markdown);

} // namespace Harnwick
