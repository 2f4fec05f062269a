#pragma once

#include "Platform/Text/Markdown.h"
#include "Platform/UI/View.h"

#include <functional>
#include <string>

namespace Harnwick {

/// Text that a model or the program wrote, as Markdown: paragraphs, headings, lists, quotes, code in monospace and
/// tables as grids, all of it selectable. It takes the colour of what it stands in. The addresses of its links are
/// the writer's too: `openLink` decides what becomes of them, and without it they are plain text.
///
/// While the text grows, as an answer does, the blocks before its last keep their views and only the last is laid
/// out again; a paragraph that grows keeps its label.
UI::View MarkdownText(UI::LiveText markdown, std::function<void(std::string address)> openLink = {});
/// The same for a text already read, as a finished message whose blocks also give what a screen reader says of it.
UI::View MarkdownText(const std::vector<MarkdownBlock>& blocks, std::function<void(std::string address)> openLink = {});

} // namespace Harnwick
