#include "Platform/Text/InlineMarkdown.h"

#include "Platform/Text/Text.h"

#include <fmt/format.h>
#include <md4c.h>

namespace Harnwick {
namespace {

/// Around a line, this keeps the parser from seeing a block in it and from trimming it.
constexpr std::string_view guard = "\u00A0";

class RunCollector {
public:
    void parseLine(std::string_view line) {
        const auto guarded = fmt::format("{0}{1}{0}", guard, line);
        body_ = std::string_view(guarded).substr(guard.size(), line.size());
        const auto ignoreBlock = [](MD_BLOCKTYPE, void*, void*) { return 0; };
        const MD_PARSER parser{
            .flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML | MD_FLAG_PERMISSIVEURLAUTOLINKS,
            .enter_block = ignoreBlock,
            .leave_block = ignoreBlock,
            .enter_span = [](MD_SPANTYPE type, void* detail, void* self) { return from(self).enter(type, detail); },
            .leave_span = [](MD_SPANTYPE, void*, void* self) { return from(self).leave(); },
            .text = [](MD_TEXTTYPE, const char* text, MD_SIZE size,
                       void* self) { return from(self).addParsed({text, size}); },
        };
        md_parse(guarded.data(), guarded.size(), &parser, this);
    }

    void add(std::string_view text) {
        if (text.empty())
            return;
        if (std::exchange(startsRun_, false))
            runs_.push_back(styles_.back());
        runs_.back().text += text;
    }

    std::vector<TextRun> take() { return std::move(runs_); }

private:
    static RunCollector& from(void* self) { return *static_cast<RunCollector*>(self); }

    int enter(MD_SPANTYPE type, const void* detail) {
        auto style = styles_.back();
        style.isBold |= type == MD_SPAN_STRONG;
        style.isItalic |= type == MD_SPAN_EM;
        style.isStruck |= type == MD_SPAN_DEL;
        style.isCode |= type == MD_SPAN_CODE;
        if (type == MD_SPAN_A) {
            const auto& address = static_cast<const MD_SPAN_A_DETAIL*>(detail)->href;
            style.link = std::string_view(address.text, address.size);
        }
        styles_.push_back(std::move(style));
        startsRun_ = true;
        return 0;
    }

    int leave() {
        styles_.pop_back();
        startsRun_ = true;
        return 0;
    }

    int addParsed(std::string_view text) {
        if (text.data() == body_.data() - guard.size())
            text = Text::withoutPrefix(text, guard);
        if (text.end() == body_.end() + guard.size())
            text = Text::withoutSuffix(text, guard);
        add(text);
        return 0;
    }

    std::string_view body_;
    std::vector<TextRun> styles_{TextRun()};
    std::vector<TextRun> runs_;
    bool startsRun_ = true;
};

} // namespace

std::vector<TextRun> parseInlineMarkdown(std::string_view markdown) {
    RunCollector collector;
    const auto text = Text::replaceAll(Text::repaired(markdown), "\r", "");
    for (std::string_view before; const auto line : Text::split(text, "\n")) {
        collector.add(std::exchange(before, "\n"));
        collector.parseLine(line);
    }
    return collector.take();
}

} // namespace Harnwick
