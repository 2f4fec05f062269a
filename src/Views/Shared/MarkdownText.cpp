#include "Views/Shared/MarkdownText.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"

#include <fmt/format.h>

#include <algorithm>
#include <span>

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

std::vector<TextRun> runsOf(std::string_view markdown) {
    return parseInlineMarkdown(displayMarkdown(markdown));
}

/// A long text is cut at line breaks, so that a growing answer is parsed and laid out only at its end. Small pieces
/// keep that cheap; a paragraph stays whole, so that it can be selected as one.
constexpr std::size_t pieceSize = 150;

/// Where the piece that begins at `start` ends, if the text already holds its end.
std::size_t endOfPiece(std::string_view text, std::size_t start) {
    return text.size() - start <= pieceSize ? std::string_view::npos : text.find('\n', start + pieceSize);
}

/// A finished piece of one cutting of the text. When something before the growing end changes, the text is cut
/// anew, and the pieces of the earlier cutting are no longer equal to any.
struct PieceID {
    std::uint64_t cutting = 0;
    std::size_t index = 0;

    bool operator==(const PieceID&) const = default;
};

/// The text as pieces. Each change is compared with what is already cut, and only the rest is looked at, so that
/// a token costs the same at the end of a long answer as at its start.
struct Pieces {
    std::string text;
    /// The bytes of `text` that finished pieces hold, with the line break after each.
    std::size_t cutLength = 0;
    std::uint64_t cutting = 0;
    std::vector<std::string> finished;
    Observable<std::vector<PieceID>> finishedIDs;
    /// The rest, apart at its last line break: only the line after that grows, in a label of its own.
    Observable<std::optional<std::string>> lines;
    Observable<std::string> last;

    void take(std::string changed) {
        if (changed.size() < cutLength || changed.compare(0, cutLength, text, 0, cutLength) != 0) {
            ++cutting;
            cutLength = 0;
            finished.clear();
        }
        text = std::move(changed);
        for (std::size_t end = 0; (end = endOfPiece(text, cutLength)) != std::string_view::npos; cutLength = end + 1)
            finished.push_back(text.substr(cutLength, end - cutLength));
        if (finishedIDs->size() != finished.size() || (!finished.empty() && finishedIDs->back().cutting != cutting)) {
            std::vector<PieceID> ids;
            for (std::size_t index = 0; index < finished.size(); ++index)
                ids.push_back({cutting, index});
            finishedIDs.set(std::move(ids));
        }
        const std::string_view rest = std::string_view(text).substr(cutLength);
        const auto lastBreak = rest.rfind('\n');
        lines.set(lastBreak == std::string_view::npos ? std::nullopt
                                                      : std::optional(std::string(rest.substr(0, lastBreak))));
        last.set(std::string(lastBreak == std::string_view::npos ? rest : rest.substr(lastBreak + 1)));
    }
};

bool isTableLine(std::string_view line) {
    return afterRunOf(" \t", line).starts_with('|');
}

/// The lines without the blank ones at either end.
std::string withoutBlankEnds(std::vector<std::string_view> lines) {
    while (!lines.empty() && Text::isBlank(lines.back()))
        lines.pop_back();
    const auto first = std::ranges::find_if_not(lines, Text::isBlank);
    return Text::join(std::span(first, lines.end()), "\n");
}

View TableView(std::string_view table) {
    std::vector<std::vector<View>> rows;
    const auto lines = Text::split(table, "\n");
    const auto rule = std::ranges::find_if(lines, isTableRule);
    const auto columns = rule == lines.end() ? 0 : tableCells(*rule).size();
    for (auto line = lines.begin(); line != lines.end(); ++line) {
        if (line == rule)
            continue;
        const bool isHeader = line < rule;
        auto texts = tableCells(*line);
        // A row with more cells than its table has columns took the bars of its first text for ends of cells, as an
        // unescaped name does ("Kettle | Steel"): they go back into that text.
        if (columns > 0 && texts.size() > columns) {
            const auto surplus = static_cast<std::ptrdiff_t>(texts.size() - columns);
            texts.front() = Text::join(std::span(texts.begin(), texts.begin() + surplus + 1), " | ");
            texts.erase(texts.begin() + 1, texts.begin() + surplus + 1);
        }
        std::vector<View> cells;
        for (const auto& cell : texts) {
            const auto text = RichText(parseInlineMarkdown(cell), {});
            cells.push_back((isHeader ? text.style("heading") : text).align(Align::start, Align::center));
        }
        rows.push_back(std::move(cells));
    }
    return ScrollSideways(Table(24, std::move(rows)));
}

} // namespace

std::vector<MarkdownBlock> markdownBlocks(std::string_view markdown) {
    std::vector<MarkdownBlock> blocks;
    std::vector<std::string_view> text;
    const auto endText = [&] {
        if (auto kept = withoutBlankEnds(std::exchange(text, {})); !kept.empty())
            blocks.push_back({std::move(kept)});
    };
    const auto lines = Text::split(markdown, "\n");
    for (auto line = lines.begin(); line != lines.end();) {
        const auto end = std::find_if_not(line, lines.end(), isTableLine);
        if (end - line >= 2 && std::any_of(line, end, isTableRule)) {
            endText();
            blocks.push_back({Text::join(std::span(line, end), "\n"), true});
            line = end;
        } else {
            text.insert(text.end(), line, std::max(end, line + 1));
            line = std::max(end, line + 1);
        }
    }
    endText();
    return blocks;
}

std::vector<std::string> tableCells(std::string_view row) {
    auto line = Text::trim(row);
    if (line.starts_with('|'))
        line.remove_prefix(1);
    std::vector<std::string> cells;
    std::string cell;
    bool ended = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        ended = false;
        if (line[index] == '\\' && index + 1 < line.size() && line[index + 1] == '|') {
            cell += '|';
            ++index;
        } else if (line[index] == '|') {
            cells.emplace_back(Text::trim(cell));
            cell.clear();
            ended = true;
        } else {
            cell += line[index];
        }
    }
    if (!ended && !Text::isBlank(cell))
        cells.emplace_back(Text::trim(cell));
    return cells;
}

bool isTableRule(std::string_view line) {
    const auto cells = tableCells(line);
    return !cells.empty() && std::ranges::all_of(cells, [](const std::string& cell) {
        return Text::contains(cell, "-") && cell.find_first_not_of("-: ") == std::string::npos;
    });
}

View MarkdownDocument(LiveText markdown) {
    return VStack(12, {ForEach([markdown] { return markdownBlocks(markdown()); },
                               [](const MarkdownBlock& block) {
                                   return block.isTable ? TableView(block.text) : RichText(runsOf(block.text), {});
                               })});
}

std::string displayMarkdown(std::string_view markdown) {
    return Text::join(mapped(Text::split(markdown, "\n"), displayLine), "\n");
}

View MarkdownText(LiveText markdown, std::function<void(std::string)> openLink) {
    const auto pieces = std::make_shared<Pieces>();
    // Cut before the views are built, so that they show the text at once.
    Subscription cutting;
    if (markdown.isConstant())
        pieces->take(markdown());
    else
        cutting = effect([pieces, markdown] {
            auto text = markdown();
            untracked([&] { pieces->take(std::move(text)); });
        });
    const auto piece = [pieces, openLink](const PieceID& id) {
        return RichText(runsOf(pieces->finished.at(id.index)), openLink);
    };
    // The finished pieces have a box of their own, which keeps its size while the last one grows: the layout of a
    // token then measures two views, not every piece.
    const auto finished = VStack(0, {ForEach([pieces] { return *pieces->finishedIDs; }, piece)});
    const auto lines = RichText([pieces] { return runsOf(pieces->lines->value_or("")); }, openLink).visible([pieces] {
        return pieces->lines->has_value();
    });
    // The last line keeps its label, rather than get a new one for each token.
    const auto last = RichText([pieces] { return runsOf(*pieces->last); }, std::move(openLink));
    return VStack(0, {finished, lines, last}).keep(pieces).keep(std::move(cutting));
}

} // namespace Harnwick
