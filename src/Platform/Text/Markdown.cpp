#include "Platform/Text/Markdown.h"

#include "Platform/Text/MarkdownSpans.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <span>

namespace Harnwick {
namespace {

using Kind = MarkdownBlock::Kind;

/// How many quotes and lists are kept one within the other. What lies deeper is shown as text in the innermost one
/// kept, so that a text of any depth is laid out in time and memory that grow with its length alone.
constexpr int deepestNesting = 8;

/// Around a line that is read for its inline parts alone, this keeps md4c from seeing a block in it and from
/// trimming it.
constexpr std::string_view guard = "\u00A0";

/// The cells of a table's row as it was written: "| a | b \\| c |" has "a" and "b \\| c".
std::vector<std::string_view> writtenCells(std::string_view line) {
    line = Text::trim(Text::trimStart(line, [](char32_t c) { return c == '>' || Text::isWhitespace(c); }));
    if (line.starts_with('|'))
        line.remove_prefix(1);
    if (line.ends_with('|') && !line.ends_with("\\|"))
        line.remove_suffix(1);
    std::vector<std::string_view> cells;
    std::size_t start = 0;
    for (std::size_t at = 0; at <= line.size(); ++at) {
        if (at < line.size() && line[at] == '\\') {
            ++at;
        } else if (at == line.size() || line[at] == '|') {
            cells.push_back(Text::trim(line.substr(start, at - start)));
            start = at + 1;
        }
    }
    return cells;
}

bool isContainer(MD_BLOCKTYPE type) {
    return type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL;
}

/// Builds blocks, or the runs of one line, from md4c's calls. Each call may come where the calls before it leave no
/// room for it, and is then left out: md4c does not always balance its calls.
class Reader {
public:
    /// The blocks of a whole text.
    static std::vector<MarkdownBlock> blocks(std::string_view source) {
        Reader reader(source, false);
        reader.parse(source);
        reader.endFlatText();
        while (reader.frames_.size() > 1)
            reader.close();
        return std::move(reader.frames_.front().block.blocks);
    }

    /// The inline parts of each line, which never begins a block, with every line break kept.
    static std::vector<TextRun> lines(std::string_view text) {
        Reader reader(text, true);
        for (std::string_view before; const auto line : Text::split(text, "\n")) {
            reader.spans_.add(std::exchange(before, "\n"));
            const auto guarded = fmt::format("{0}{1}{0}", guard, line);
            reader.source_ = std::string_view(guarded).substr(guard.size(), line.size());
            reader.parse(guarded);
            reader.spans_.endBlock();
        }
        return reader.spans_.take();
    }

private:
    struct Frame {
        MD_BLOCKTYPE type;
        MarkdownBlock block;
    };

    Reader(std::string_view source, bool isLine) : source_(source), isLine_(isLine) {}

    static Reader& from(void* self) { return *static_cast<Reader*>(self); }

    void parse(std::string_view text) {
        const MD_PARSER parser{
            .flags = MarkdownSpans::flags | MD_FLAG_TABLES | MD_FLAG_TASKLISTS,
            .enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) { return from(self).enter(type, detail); },
            .leave_block = [](MD_BLOCKTYPE type, void*, void* self) { return from(self).leave(type); },
            .enter_span =
                [](MD_SPANTYPE type, void* detail, void* self) {
                    from(self).spans_.enter(type, detail);
                    return 0;
                },
            .leave_span =
                [](MD_SPANTYPE type, void*, void* self) {
                    from(self).spans_.leave(type);
                    return 0;
                },
            .text = [](MD_TEXTTYPE type, const char* text, MD_SIZE size,
                       void* self) { return from(self).add(type, {text, size}); },
        };
        md_parse(text.data(), static_cast<MD_SIZE>(text.size()), &parser, this);
    }

    MarkdownBlock* openTable() { return frames_.back().block.kind == Kind::table ? &frames_.back().block : nullptr; }

    int enter(MD_BLOCKTYPE type, const void* detail) {
        if (isLine_)
            return 0;
        if (beyond_ > 0 || (isContainer(type) && nesting_ >= deepestNesting)) {
            enterFlat(type, detail);
            return 0;
        }
        switch (type) {
        case MD_BLOCK_DOC: return 0;
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY: isHead_ = type == MD_BLOCK_THEAD; return 0;
        case MD_BLOCK_TR:
            if (auto* table = openTable()) {
                table->rows.emplace_back();
                table->headerRows += isHead_ ? 1 : 0;
                rowSources_.push_back(nullptr);
            }
            return 0;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            spans_.take();
            if (auto* table = openTable(); table && table->rows.size() == 1) {
                const auto align = static_cast<const MD_BLOCK_TD_DETAIL*>(detail)->align;
                table->columns.push_back(align == MD_ALIGN_CENTER  ? MarkdownBlock::Alignment::center
                                         : align == MD_ALIGN_RIGHT ? MarkdownBlock::Alignment::end
                                                                   : MarkdownBlock::Alignment::start);
            }
            return 0;
        default: break;
        }
        looseText();
        MarkdownBlock block;
        switch (type) {
        case MD_BLOCK_QUOTE: block.kind = Kind::quote; break;
        case MD_BLOCK_UL: block.kind = Kind::bullets; break;
        case MD_BLOCK_OL:
            block.kind = Kind::numbers;
            block.start = static_cast<int>(static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start);
            break;
        case MD_BLOCK_LI:
            block.kind = Kind::item;
            if (const auto* item = static_cast<const MD_BLOCK_LI_DETAIL*>(detail); item->is_task)
                block.isDone = item->task_mark != ' ';
            break;
        case MD_BLOCK_HR: block.kind = Kind::rule; break;
        case MD_BLOCK_H:
            block.kind = Kind::heading;
            block.level = static_cast<int>(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
            break;
        case MD_BLOCK_CODE:
            block.kind = Kind::code;
            code_.clear();
            break;
        case MD_BLOCK_TABLE:
            block.kind = Kind::table;
            rowSources_.clear();
            break;
        default: break;
        }
        nesting_ += isContainer(type) ? 1 : 0;
        frames_.push_back({type, std::move(block)});
        return 0;
    }

    int leave(MD_BLOCKTYPE type) {
        if (isLine_)
            return 0;
        if (beyond_ > 0) {
            leaveFlat(type);
        } else if (type == MD_BLOCK_TH || type == MD_BLOCK_TD) {
            auto cell = spans_.take();
            if (auto* table = openTable(); table && !table->rows.empty())
                table->rows.back().push_back(std::move(cell));
        } else if (frames_.size() > 1 && frames_.back().type == type) {
            close();
        }
        return 0;
    }

    int add(MD_TEXTTYPE type, std::string_view text) {
        if (isLine_) {
            // The guards are no part of the line.
            if (text.data() == source_.data() - guard.size())
                text = Text::withoutPrefix(text, guard);
            if (text.data() + text.size() == source_.data() + source_.size() + guard.size())
                text = Text::withoutSuffix(text, guard);
            spans_.add(type, text);
            return 0;
        }
        if (beyond_ > 0) {
            spans_.add(type, text);
            if (!text.empty())
                lineHasText_ = type != MD_TEXT_BR && type != MD_TEXT_SOFTBR && text != "\n";
            return 0;
        }
        auto& block = frames_.back().block;
        if (block.kind == Kind::code) {
            code_ += type == MD_TEXT_NULLCHAR ? "\uFFFD" : text;
            return 0;
        }
        if (block.kind == Kind::table && !rowSources_.empty() && !rowSources_.back() && type == MD_TEXT_NORMAL &&
            text.data() >= source_.data() && text.data() < source_.data() + source_.size())
            rowSources_.back() = text.data();
        spans_.add(type, text);
        return 0;
    }

    /// Past the deepest nesting, each block goes on in one text, as it reads: a line of its own, with a mark for
    /// a quote or an item, and the marks of blocks that begin together on one line.
    void enterFlat(MD_BLOCKTYPE type, const void* detail) {
        if (beyond_++ == 0) {
            looseText();
            lineHasText_ = false;
        }
        const auto newLine = [this] {
            if (lineHasText_)
                spans_.add("\n");
            lineHasText_ = false;
        };
        switch (type) {
        case MD_BLOCK_QUOTE:
            newLine();
            spans_.add("> ");
            break;
        case MD_BLOCK_UL: flatLists_.push_back(0); break;
        case MD_BLOCK_OL:
            flatLists_.push_back(static_cast<int>(static_cast<const MD_BLOCK_OL_DETAIL*>(detail)->start));
            break;
        case MD_BLOCK_LI:
            newLine();
            if (flatLists_.empty() || flatLists_.back() == 0)
                spans_.add("• ");
            else
                spans_.add(fmt::format("{}. ", flatLists_.back()++));
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            if (std::exchange(isInFlatRow_, true))
                spans_.add(" | ");
            break;
        case MD_BLOCK_TR:
            isInFlatRow_ = false;
            newLine();
            break;
        default: newLine(); break;
        }
    }

    void leaveFlat(MD_BLOCKTYPE type) {
        if ((type == MD_BLOCK_UL || type == MD_BLOCK_OL) && !flatLists_.empty())
            flatLists_.pop_back();
        if (--beyond_ == 0)
            endFlatText();
    }

    /// The text past the deepest nesting is a paragraph of the innermost block kept.
    void endFlatText() {
        beyond_ = 0;
        flatLists_.clear();
        if (!spans_.isEmpty())
            frames_.back().block.blocks.push_back({.text = spans_.take()});
    }

    /// Text right in an item, as a tight list has it, or left after a block in it, is a paragraph of its own.
    void looseText() {
        const auto kind = frames_.back().block.kind;
        if (!spans_.isEmpty() && (kind == Kind::item || kind == Kind::quote || frames_.size() == 1))
            frames_.back().block.blocks.push_back({.text = spans_.take()});
    }

    void close() {
        looseText();
        auto block = std::move(frames_.back().block);
        nesting_ -= isContainer(frames_.back().type) ? 1 : 0;
        frames_.pop_back();
        switch (block.kind) {
        case Kind::paragraph:
        case Kind::heading:
            block.text = spans_.take();
            if (block.kind == Kind::paragraph && block.text.empty())
                return;
            break;
        case Kind::code:
            if (code_.ends_with('\n'))
                code_.pop_back();
            if (!code_.empty())
                block.text = {TextRun{.text = std::exchange(code_, {}), .isCode = true}};
            break;
        case Kind::table:
            spans_.take();
            keepSurplusCells(block);
            break;
        default: break;
        }
        frames_.back().block.blocks.push_back(std::move(block));
    }

    /// A row with more cells than the table has columns took the bars of a text for ends of cells, as an unescaped
    /// name does ("Kettle | Steel"). md4c drops the cells past the last column; here they go back into the row's
    /// first cell, where such a name stands, so that nothing of the row is lost.
    void keepSurplusCells(MarkdownBlock& table) const {
        const auto columns = table.columns.size();
        for (std::size_t row = static_cast<std::size_t>(table.headerRows);
             row < table.rows.size() && row < rowSources_.size(); ++row) {
            const auto* at = rowSources_[row];
            if (!at)
                continue;
            const auto offset = static_cast<std::size_t>(at - source_.data());
            const auto start = source_.rfind('\n', offset);
            const auto lineStart = start == std::string_view::npos ? 0 : start + 1;
            const auto line = source_.substr(lineStart, source_.find('\n', offset) - lineStart);
            auto cells = writtenCells(line);
            if (cells.size() <= columns || columns == 0)
                continue;
            const auto surplus = static_cast<std::ptrdiff_t>(cells.size() - columns);
            std::vector<std::vector<TextRun>> mended{
                Reader::lines(Text::join(std::span(cells.begin(), cells.begin() + surplus + 1), " | "))};
            for (const auto cell : std::span(cells.begin() + surplus + 1, cells.end()))
                mended.push_back(Reader::lines(cell));
            table.rows[row] = std::move(mended);
        }
    }

    std::string_view source_;
    bool isLine_;
    std::vector<Frame> frames_{Frame{MD_BLOCK_DOC, {}}};
    MarkdownSpans spans_;
    std::string code_;
    bool isHead_ = false;
    /// Where the text of each row of the open table begins in the source.
    std::vector<const char*> rowSources_;
    /// The quotes and lists open among the frames.
    int nesting_ = 0;
    /// The blocks open past the deepest nesting, and of their lists, the number of the next item, or 0 for
    /// bullets.
    int beyond_ = 0;
    std::vector<int> flatLists_;
    bool lineHasText_ = false;
    bool isInFlatRow_ = false;
};

std::string plainText(const std::vector<TextRun>& runs) {
    std::string text;
    for (const auto& run : runs)
        text += run.text;
    return text;
}

/// With `continuesLine`, the first block goes on in the line that an item's marker began.
void appendPlainText(std::string& text, const std::vector<MarkdownBlock>& blocks, bool continuesLine = false) {
    for (const auto& block : blocks) {
        if (block.kind == Kind::rule)
            continue;
        if (!std::exchange(continuesLine, false) && !text.empty() && !text.ends_with('\n'))
            text += '\n';
        switch (block.kind) {
        case Kind::bullets:
        case Kind::numbers:
            for (int number = block.start; const auto& item : block.blocks) {
                if (!text.empty() && !text.ends_with('\n'))
                    text += '\n';
                text += block.kind == Kind::bullets ? "• " : std::to_string(number++) + ". ";
                appendPlainText(text, item.blocks, true);
            }
            break;
        case Kind::table:
            for (const auto& row : block.rows) {
                if (!text.empty() && !text.ends_with('\n'))
                    text += '\n';
                std::vector<std::string> cells;
                for (const auto& cell : row)
                    cells.push_back(plainText(cell));
                text += Text::join(cells, ", ");
            }
            break;
        default:
            text += plainText(block.text);
            appendPlainText(text, block.blocks);
            break;
        }
    }
}

} // namespace

std::vector<MarkdownBlock> parseMarkdown(std::string_view markdown) {
    const auto source = Text::replaceAll(Text::repaired(markdown), "\r", "");
    return Reader::blocks(source);
}

std::vector<TextRun> parseInlineMarkdown(std::string_view markdown) {
    return Reader::lines(Text::replaceAll(Text::repaired(markdown), "\r", ""));
}

std::string plainText(const std::vector<MarkdownBlock>& blocks) {
    std::string text;
    appendPlainText(text, blocks);
    return text;
}

} // namespace Harnwick
