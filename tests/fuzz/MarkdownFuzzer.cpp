#include "Platform/Text/Markdown.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

namespace {

/// However deep a text nests its quotes and lists, the blocks nest no deeper than this, so that laying them out
/// takes time and memory that grow with the text's length alone.
constexpr int deepestNesting = 8;

void check(const std::vector<MarkdownBlock>& blocks, int nesting = 0) {
    for (const auto& block : blocks) {
        using enum MarkdownBlock::Kind;
        const bool nests = block.kind == quote || block.kind == bullets || block.kind == numbers;
        require(!nests || nesting < deepestNesting);
        for (const auto& run : block.text)
            require(!run.text.empty() && Text::isValidUTF8(run.text));
        if (block.kind == MarkdownBlock::Kind::heading)
            require(block.level >= 1 && block.level <= 6);
        if (block.kind == MarkdownBlock::Kind::table) {
            require(block.headerRows >= 1 && static_cast<std::size_t>(block.headerRows) <= block.rows.size());
            // Every row has a cell for each column, whatever it was written with.
            for (const auto& row : block.rows)
                require(row.size() == block.columns.size());
        }
        check(block.blocks, nesting + (nests ? 1 : 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markdown(reinterpret_cast<const char*>(data), size);

    const auto blocks = parseMarkdown(markdown);
    require(parseMarkdown(markdown) == blocks);
    check(blocks);
    require(Text::isValidUTF8(plainText(blocks)));

    // As an answer that is still streaming in, cut anywhere, inside a character too.
    const auto begun = parseMarkdown(markdown.substr(0, size / 2));
    check(begun);
    return 0;
}
