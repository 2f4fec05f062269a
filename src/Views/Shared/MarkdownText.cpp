#include "Views/Shared/MarkdownText.h"

#include "Platform/Text/Localization.h"
#include "Platform/Text/Markdown.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Shared/Resources.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

using Blocks = std::vector<MarkdownBlock>;
using Kind = MarkdownBlock::Kind;
using Opener = std::function<void(std::string)>;
/// The view of the block at an index of the blocks around it.
using Build = std::function<View(Live<MarkdownBlock>, std::size_t index)>;

/// What a growing block cannot change without a view of another kind.
struct Shape {
    std::size_t index = 0;
    Kind kind = Kind::paragraph;
    int level = 0;
    int start = 0;
    std::optional<bool> isDone;

    bool operator==(const Shape&) const = default;
};

/// A part of a live value, constant where the value is, so that a finished text builds no bindings.
template <typename Part, typename Source, typename Read>
Live<Part> partOf(const Live<Source>& source, Read read) {
    if (source.isConstant())
        return Live<Part>(read(source()));
    return Live<Part>([source, read] { return read(source()); });
}

/// The blocks one beneath the other. While they grow, those before the last keep their views, and the last keeps
/// its view while it stays of one kind.
View stackOf(const Live<Blocks>& blocks, int spacing, Build build) {
    if (blocks.isConstant()) {
        auto all = blocks();
        std::vector<View> views;
        for (std::size_t index = 0; index < all.size(); ++index)
            views.push_back(build(std::move(all[index]), index));
        return VStack(spacing, {std::move(views)});
    }
    using Numbered = std::pair<std::size_t, MarkdownBlock>;
    const auto finished = [blocks] {
        auto all = blocks();
        std::vector<Numbered> numbered;
        for (std::size_t index = 0; index + 1 < all.size(); ++index)
            numbered.emplace_back(index, std::move(all[index]));
        return numbered;
    };
    const auto lastShape = [blocks]() -> std::optional<Shape> {
        const auto all = blocks();
        if (all.empty())
            return std::nullopt;
        const auto& last = all.back();
        return Shape{.index = all.size() - 1,
                     .kind = last.kind,
                     .level = last.level,
                     .start = last.start,
                     .isDone = last.isDone};
    };
    const auto growing = [blocks, build](const std::optional<Shape>& shape) {
        if (!shape)
            return View();
        return build(Live<MarkdownBlock>([blocks] {
                         auto all = blocks();
                         return all.empty() ? MarkdownBlock() : std::move(all.back());
                     }),
                     shape->index);
    };
    return VStack(spacing,
                  {ForEach(finished, [build](const Numbered& block) { return build(block.second, block.first); }),
                   Switch(lastShape, growing)});
}

const char* headingStyle(int level) {
    return level <= 1 ? "title-3" : level == 2 ? "title-4" : "heading";
}

Align alignmentOf(MarkdownBlock::Alignment alignment) {
    return alignment == MarkdownBlock::Alignment::center ? Align::center
           : alignment == MarkdownBlock::Alignment::end  ? Align::end
                                                         : Align::start;
}

std::string markerOf(const MarkdownBlock& list, const MarkdownBlock& item, std::size_t index) {
    if (item.isDone)
        return *item.isDone ? "☑" : "☐";
    return list.kind == Kind::numbers ? fmt::format("{}.", list.start + static_cast<long long>(index)) : "•";
}

std::string columnsName(std::size_t count) {
    const auto columns = static_cast<std::int64_t>(count);
    return tr(Plural{"Table, {} column", "Table, {} columns", columns}, Text::grouped(columns));
}

View TableView(const MarkdownBlock& table, const Opener& open) {
    std::vector<std::vector<View>> rows;
    for (std::size_t row = 0; row < table.rows.size(); ++row) {
        const bool isHeader = row < static_cast<std::size_t>(table.headerRows);
        std::vector<View> cells;
        for (std::size_t column = 0; column < table.rows[row].size(); ++column) {
            const auto alignment = column < table.columns.size() ? alignmentOf(table.columns[column]) : Align::start;
            cells.push_back(RichText(table.rows[row][column], open,
                                     {.role = isHeader ? TextRole::columnHeader : TextRole::cell,
                                      .keepsLines = true,
                                      .alignment = alignment})
                                .style(isHeader ? "markdown-cell heading" : "markdown-cell"));
        }
        rows.push_back(std::move(cells));
    }
    // The table and the area that scrolls it are heard by the same name, each where a reader comes to it.
    const auto name = columnsName(table.columns.size());
    return ScrollSideways(Table(0, std::move(rows)).spokenAs(name), true).spokenAs(name);
}

std::string codeName(const std::vector<TextRun>& text) {
    std::int64_t lines = 1;
    for (const auto& run : text)
        lines += std::ranges::count(run.text, '\n');
    return tr(Plural{"Code, {} line", "Code, {} lines", lines}, Text::grouped(lines));
}

View CodeView(const Live<std::vector<TextRun>>& text) {
    const auto name = text.isConstant() ? LiveText(codeName(text())) : LiveText([text] { return codeName(text()); });
    return ScrollSideways(RichText(text, {}, {.keepsLines = true}).margin(8, 10), true)
        .style("markdown-code")
        .spokenAs(name);
}

/// An item: its marker beside what it holds.
View ItemView(const std::string& marker, const View& content) {
    return Marked(Label(marker).style("markdown-marker").align(Align::end, Align::start), 18, 8, content);
}

View FinishedBlock(const MarkdownBlock& block, const Opener& open);

/// Finished blocks are laid out from the blocks as they stand, each once: no part of them is copied for the views
/// of those around it.
View FinishedStack(const Blocks& blocks, int spacing, const Opener& open) {
    std::vector<View> views;
    views.reserve(blocks.size());
    for (const auto& block : blocks)
        views.push_back(FinishedBlock(block, open));
    return VStack(spacing, {std::move(views)});
}

View FinishedBlock(const MarkdownBlock& block, const Opener& open) {
    switch (block.kind) {
    case Kind::paragraph: return RichText(block.text, open);
    case Kind::heading: return RichText(block.text, open, {.role = TextRole::heading}).style(headingStyle(block.level));
    case Kind::code: return CodeView(block.text);
    case Kind::quote: return FinishedStack(block.blocks, 8, open).style("markdown-quote");
    case Kind::bullets:
    case Kind::numbers: {
        std::vector<View> items;
        items.reserve(block.blocks.size());
        for (std::size_t index = 0; index < block.blocks.size(); ++index)
            items.push_back(ItemView(markerOf(block, block.blocks[index], index),
                                     FinishedStack(block.blocks[index].blocks, 6, open)));
        return VStack(4, {std::move(items)});
    }
    case Kind::item: return FinishedStack(block.blocks, 6, open);
    case Kind::table: return TableView(block, open);
    case Kind::rule: return Divider().margin(4, 0);
    }
    return {};
}

View BlockView(const Live<MarkdownBlock>& block, const Opener& open);

Build blockBuilder(const Opener& open) {
    return [open](Live<MarkdownBlock> block, std::size_t) { return BlockView(block, open); };
}

View ListView(const Live<MarkdownBlock>& list, const Opener& open) {
    const auto now = list();
    const auto item = [now, open](Live<MarkdownBlock> item, std::size_t index) {
        return ItemView(markerOf(now, item(), index),
                        stackOf(partOf<Blocks>(item, [](const MarkdownBlock& each) { return each.blocks; }), 6,
                                blockBuilder(open)));
    };
    return stackOf(partOf<Blocks>(list, [](const MarkdownBlock& each) { return each.blocks; }), 4, item);
}

/// A block that may still grow, as the last of an answer that streams in.
View BlockView(const Live<MarkdownBlock>& block, const Opener& open) {
    if (block.isConstant())
        return FinishedBlock(block(), open);
    const auto now = block();
    const auto text = partOf<std::vector<TextRun>>(block, [](const MarkdownBlock& each) { return each.text; });
    const auto blocks = partOf<Blocks>(block, [](const MarkdownBlock& each) { return each.blocks; });
    switch (now.kind) {
    case Kind::paragraph: return RichText(text, open);
    case Kind::heading: return RichText(text, open, {.role = TextRole::heading}).style(headingStyle(now.level));
    case Kind::code: return CodeView(text);
    case Kind::quote: return stackOf(blocks, 8, blockBuilder(open)).style("markdown-quote");
    case Kind::bullets:
    case Kind::numbers: return ListView(block, open);
    case Kind::item: return stackOf(blocks, 6, blockBuilder(open));
    case Kind::table:
        return VStack(0, {Switch([block] { return block(); },
                                 [open](const MarkdownBlock& table) { return TableView(table, open); })});
    case Kind::rule: return Divider().margin(4, 0);
    }
    return {};
}

/// A growing text is cut into pieces at blank lines, so that each token reads and lays out only the piece at its
/// end. A piece is at least this long, and ends where a block does: never within a fenced block, and only before a
/// line that begins a block of its own.
constexpr std::size_t pieceSize = 150;

/// The fence that a line opens or closes, as "```" or "~~~~", or none.
std::string_view fenceOf(std::string_view line) {
    const auto indent = std::min(line.find_first_not_of(' '), line.size());
    if (indent > 3)
        return {};
    line.remove_prefix(indent);
    if (!line.starts_with("```") && !line.starts_with("~~~"))
        return {};
    return line.substr(0, std::min(line.find_first_not_of(line.front()), line.size()));
}

/// Where the piece that begins at `start` ends (at the blank line after it), if the text already holds its end.
std::size_t endOfPiece(std::string_view text, std::size_t start) {
    std::string_view fence;
    for (std::size_t at = start; at < text.size();) {
        const auto end = std::min(text.find('\n', at), text.size());
        const auto line = text.substr(at, end - at);
        if (const auto marks = fenceOf(line); !marks.empty()) {
            if (fence.empty())
                fence = marks;
            else if (marks.front() == fence.front() && marks.size() >= fence.size() &&
                     Text::isBlank(line.substr(line.find(marks) + marks.size())))
                fence = {};
        } else if (fence.empty() && Text::isBlank(line) && at - start >= pieceSize && end < text.size()) {
            // The next line must be there, and begin at its start: one that is indented goes on with a list's
            // item or with indented code.
            const auto next = text.substr(end + 1);
            if (!next.empty() && !Text::isBlank(next.substr(0, next.find('\n'))) && next.front() != ' ' &&
                next.front() != '\t')
                return end;
        }
        at = end + 1;
    }
    return std::string_view::npos;
}

/// A finished piece of one cutting of the text. When something before the growing end changes, the text is cut
/// anew, and the pieces of the earlier cutting are no longer equal to any.
struct PieceID {
    std::uint64_t cutting = 0;
    std::size_t index = 0;

    bool operator==(const PieceID&) const = default;
};

/// The text as pieces. Each change is compared with what is already cut, and only the rest is read, so that a token
/// costs the same at the end of a long answer as at its start.
struct Pieces {
    std::string text;
    /// The bytes of `text` that finished pieces hold, with the line break after each.
    std::size_t cutLength = 0;
    std::uint64_t cutting = 0;
    std::vector<Blocks> finished;
    Observable<std::vector<PieceID>> finishedIDs;
    Observable<Blocks> rest;

    void take(std::string changed) {
        if (changed.size() < cutLength || changed.compare(0, cutLength, text, 0, cutLength) != 0) {
            ++cutting;
            cutLength = 0;
            finished.clear();
        }
        text = std::move(changed);
        for (std::size_t end = 0; (end = endOfPiece(text, cutLength)) != std::string_view::npos; cutLength = end + 1)
            finished.push_back(parseMarkdown(std::string_view(text).substr(cutLength, end - cutLength)));
        if (finishedIDs->size() != finished.size() || (!finished.empty() && finishedIDs->back().cutting != cutting)) {
            std::vector<PieceID> ids;
            for (std::size_t index = 0; index < finished.size(); ++index)
                ids.push_back({cutting, index});
            finishedIDs.set(std::move(ids));
        }
        rest.set(parseMarkdown(std::string_view(text).substr(cutLength)));
    }
};

} // namespace

View MarkdownText(const std::vector<MarkdownBlock>& blocks, std::function<void(std::string)> openLink) {
    useStyleSheet(Resources::Markdown_css());
    return FinishedStack(blocks, 10, openLink);
}

View MarkdownText(LiveText markdown, std::function<void(std::string)> openLink) {
    useStyleSheet(Resources::Markdown_css());
    if (markdown.isConstant())
        return FinishedStack(parseMarkdown(markdown()), 10, openLink);
    const auto pieces = std::make_shared<Pieces>();
    auto cutting = effect([pieces, markdown] {
        auto text = markdown();
        untracked([&] { pieces->take(std::move(text)); });
    });
    const auto piece = [pieces, openLink](const PieceID& id) {
        return FinishedStack(pieces->finished.at(id.index), 10, openLink);
    };
    const auto rest = stackOf(Live<Blocks>([pieces] { return pieces->rest.get(); }), 10, blockBuilder(openLink));
    return VStack(10, {ForEach([pieces] { return *pieces->finishedIDs; }, piece), rest})
        .keep(pieces)
        .keep(std::move(cutting));
}

} // namespace Harnwick
