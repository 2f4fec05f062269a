#include "Platform/Text/InlineMarkdown.h"
#include "Platform/Text/MarkdownSpans.h"
#include "Platform/Text/Text.h"
#include "Require.h"

#include <algorithm>

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markdown(reinterpret_cast<const char*>(data), size);

    const auto runs = parseInlineMarkdown(markdown);
    require(parseInlineMarkdown(markdown) == runs);
    std::size_t breaks = 0;
    for (const auto& run : runs) {
        require(!run.text.empty() && Text::isValidUTF8(run.text));
        breaks += static_cast<std::size_t>(std::ranges::count(run.text, '\n'));
    }
    // Each line is read on its own, and every line break stays.
    require(breaks == static_cast<std::size_t>(std::ranges::count(markdown, '\n')));

    // A bare address that becomes a link ends before any space and before the punctuation after it, and the text
    // stays whole around it.
    std::string linked;
    for (const auto& run : linkingAddresses({TextRun{std::string(markdown)}})) {
        linked += run.text;
        if (!run.link)
            continue;
        require(run.link == run.text && !Text::containsAny(run.text, Text::isWhitespace));
        require(!Text::contains(".,:;!?\"'", run.text.substr(run.text.size() - 1)));
    }
    require(linked == markdown);
    return 0;
}
