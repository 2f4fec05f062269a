#include "Platform/Text/InlineMarkdown.h"

#include "Platform/Text/MarkdownSpans.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

/// Around a line, this keeps the parser from seeing a block in it and from trimming it.
constexpr std::string_view guard = "\u00A0";

/// The spans of one line at a time.
class LineReader {
public:
    explicit LineReader(MarkdownSpans& spans) : spans_(spans) {}

    void read(std::string_view line) {
        const auto guarded = fmt::format("{0}{1}{0}", guard, line);
        body_ = std::string_view(guarded).substr(guard.size(), line.size());
        const auto ignoreBlock = [](MD_BLOCKTYPE, void*, void*) { return 0; };
        const MD_PARSER parser{
            .flags = MarkdownSpans::flags,
            .enter_block = ignoreBlock,
            .leave_block = ignoreBlock,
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
                       void* self) { return from(self).addParsed(type, {text, size}); },
        };
        md_parse(guarded.data(), static_cast<MD_SIZE>(guarded.size()), &parser, this);
        spans_.endBlock();
    }

private:
    static LineReader& from(void* self) { return *static_cast<LineReader*>(self); }

    int addParsed(MD_TEXTTYPE type, std::string_view text) {
        if (text.data() == body_.data() - guard.size())
            text = Text::withoutPrefix(text, guard);
        if (text.data() + text.size() == body_.data() + body_.size() + guard.size())
            text = Text::withoutSuffix(text, guard);
        spans_.add(type, text);
        return 0;
    }

    MarkdownSpans& spans_;
    std::string_view body_;
};

} // namespace

std::vector<TextRun> parseInlineMarkdown(std::string_view markdown) {
    MarkdownSpans spans;
    LineReader reader(spans);
    const auto text = Text::replaceAll(Text::repaired(markdown), "\r", "");
    for (std::string_view before; const auto line : Text::split(text, "\n")) {
        spans.add(std::exchange(before, "\n"));
        reader.read(line);
    }
    return spans.take();
}

} // namespace Harnwick
