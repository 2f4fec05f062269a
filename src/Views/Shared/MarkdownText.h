#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

/// Turns the markers of quotes, headings and bullets into plain typography, line by line.
std::string displayMarkdown(std::string_view markdown);

/// Text that a model wrote, with its inline Markdown. It takes the colour of what it stands in.
/// The addresses of its links are the model's too: `openLink` decides what becomes of them.
UI::View MarkdownText(UI::LiveText markdown, std::function<void(std::string address)> openLink);

} // namespace Harnwick
