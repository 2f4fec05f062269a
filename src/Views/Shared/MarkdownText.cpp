#include "Views/Shared/MarkdownText.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

std::string_view afterRunOf(std::string_view characters, std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(characters), text.size()));
}

std::string displayLine(std::string_view line) {
    const auto trimmed = afterRunOf(" \t", line);
    if (trimmed.starts_with('>')) {
        const auto quoted = afterRunOf("> ", trimmed);
        return quoted.empty() ? "" : fmt::format("“{}”", quoted);
    }
    if (const auto rest = afterRunOf("#", trimmed); trimmed.starts_with('#') && rest.starts_with(' ')) {
        const auto heading = Text::trim(rest, Text::isSpace);
        return heading.empty() ? "" : fmt::format("**{}**", heading);
    }
    if (trimmed.starts_with("- ") || trimmed.starts_with("* "))
        return fmt::format("• {}", trimmed.substr(2));
    return std::string(line);
}

/// Cuts a long text at line breaks, so that a growing answer is parsed and laid out only at its end. Small pieces
/// keep that cheap; a paragraph stays whole, so that it can be selected as one.
std::vector<std::string> piecesOf(std::string_view text) {
    constexpr std::size_t pieceSize = 150;
    std::vector<std::string> pieces;
    for (std::size_t end = 0; (end = text.find('\n', pieceSize)) != std::string_view::npos; text.remove_prefix(end + 1))
        pieces.emplace_back(text.substr(0, end));
    pieces.emplace_back(text);
    return pieces;
}

} // namespace

std::string displayMarkdown(std::string_view markdown) {
    return Text::join(mapped(Text::split(markdown, "\n"), displayLine), "\n");
}

View MarkdownText(LiveText markdown, std::function<void(std::string)> openLink) {
    const auto piece = [openLink](const std::string& text) {
        return RichText(parseInlineMarkdown(displayMarkdown(text)), openLink);
    };
    const auto finished = [markdown] {
        auto pieces = piecesOf(markdown());
        pieces.pop_back();
        return pieces;
    };
    // The last piece is the one that grows while an answer streams: it keeps its label, rather than get a new one
    // for each token.
    const auto last = [markdown] { return parseInlineMarkdown(displayMarkdown(piecesOf(markdown()).back())); };
    return VStack(0, {ForEach(finished, piece), RichText(last, std::move(openLink))});
}

} // namespace Harnwick
