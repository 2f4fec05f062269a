#include "Features/Privacy/HTMLContentFetcher.h"
#include "Platform/Text/Text.h"
#include "Require.h"

using namespace Harnwick;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);

    const std::string text = HTMLContentFetcher::stripTags(html, size);
    require(!Text::contains(text, "  ") && Text::trim(text) == text);
    require(Text::isValidUTF8(text) || !Text::isValidUTF8(html));

    const std::string beginning = HTMLContentFetcher::stripTags(html, 10);
    require(text.starts_with(beginning) && !Text::isLongerThan(beginning, 10));

    const auto article = HTMLContentFetcher::articleText(html, 10);
    require(!Text::isLongerThan(article, 10) && (Text::isValidUTF8(article) || !Text::isValidUTF8(html)));
    return 0;
}
