#pragma once

#include "Platform/Text/InlineMarkdown.h"

#include <md4c.h>

namespace Harnwick {

/// Gathers the runs of text that md4c reports within a block, whatever the order of its calls: it may leave a span
/// that it never entered, or enter one that it never leaves (as 0.4.8 does for "[](*)*"), and neither may reach
/// past the block or the runs that came before it.
class MarkdownSpans {
public:
    /// Flags for the parser: the inline parts, without HTML and without md4c's own reading of bare addresses,
    /// which takes in the punctuation and no-break space after one.
    static constexpr unsigned flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;

    void enter(MD_SPANTYPE type, const void* detail);
    void leave(MD_SPANTYPE type);
    void add(MD_TEXTTYPE type, std::string_view text);
    /// Adds text as it stands.
    void add(std::string_view text);
    /// Ends the spans still open, at the end of a block.
    void endBlock() { open_.clear(); }
    bool isEmpty() const { return runs_.empty(); }

    /// The runs so far, with each bare web address made a link, and ends the block.
    std::vector<TextRun> take();

private:
    struct Span {
        MD_SPANTYPE type;
        TextRun style;
    };

    TextRun style() const { return open_.empty() ? TextRun() : open_.back().style; }

    std::vector<Span> open_;
    std::vector<TextRun> runs_;
};

/// The runs with every bare "http://" and "https://" address in their plain text made a link. An address ends
/// before white space of any kind and before the punctuation that closes a sentence or a bracket around it.
std::vector<TextRun> linkingAddresses(std::vector<TextRun> runs);

} // namespace Harnwick
