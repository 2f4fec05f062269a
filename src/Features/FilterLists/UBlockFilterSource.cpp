#include "Features/FilterLists/UBlockFilterSource.h"

#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick::UBlockFilterSource {
namespace {

using enum FilterCompiler::NetworkGroup;

constexpr std::size_t headerLines = 8;

std::vector<std::string_view> linesOf(std::string_view text) {
    auto lines = Text::lines(text, [](char32_t character) {
        return character == '\n' || character == '\r' || character == U'\u2028' || character == U'\u2029';
    });
    if (lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace

URL List::url() const {
    return URL(fmt::format("https://{}/uAssets/{}", host, path));
}

bool List::accepts(std::string_view text) const {
    if (text.size() > maximumBytes || text.find('\0') != std::string_view::npos || !Text::isValidUTF8(text))
        return false;
    auto lines = linesOf(text);
    return lines.size() >= minimumLines && std::ranges::any_of(firstOf(std::move(lines), headerLines), [&](auto line) {
               return line.starts_with(titlePrefix);
           });
}

std::size_t lineCount(std::string_view text) {
    return linesOf(text).size();
}

Family siteFixes() {
    std::vector<List> lists{
        {.id = "ublock-filters",
         .path = "filters/filters.min.txt",
         .title = "uBlock filters",
         .detail = "Ads and fixes for thousands of sites.",
         .minimumLines = 5000},
        {.id = "ublock-quick-fixes",
         .path = "filters/quick-fixes.min.txt",
         .title = "uBlock filters – Quick fixes",
         .refresh = 12h,
         .minimumLines = 20,
         .userVisible = false,
         .follows = "ublock-filters"},
        {.id = "ublock-unbreak",
         .path = "filters/unbreak.min.txt",
         .title = "uBlock filters – Unbreak",
         .group = both,
         .userVisible = false},
        {.id = "easylist",
         .path = "thirdparties/easylist.txt",
         .title = "EasyList",
         .detail = "The most widely used ad blocking list.",
         .titlePrefix = "! Title: EasyList",
         .minimumLines = 10'000},
        {.id = "easyprivacy",
         .path = "thirdparties/easyprivacy.txt",
         .title = "EasyPrivacy",
         .detail = "Analytics, tracking pixels and fingerprinting scripts.",
         .titlePrefix = "! Title: EasyPrivacy",
         .group = privacy,
         .minimumLines = 10'000},
        {.id = "ublock-privacy",
         .path = "filters/privacy.min.txt",
         .title = "uBlock filters – Privacy",
         .detail = "Extra tracker blocking from uBlock Origin.",
         .group = privacy},
        {.id = "ublock-urlparams",
         .path = "filters/privacy-removeparam.txt",
         .title = "URL tracking protection",
         .detail = "Removes tracking parameters from links you open.",
         .titlePrefix = "! Title: AdGuard/uBO",
         .group = privacy},
        {.id = "ublock-badware",
         .path = "filters/badware.min.txt",
         .title = "Badware risks",
         .detail = "Scam, fake-download and malware sites."},
    };
    return {.label = "Site fixes", .keyPrefix = "hwkx.ubo", .directoryName = "ublock", .lists = std::move(lists)};
}

Family cookieNotices() {
    std::vector<List> lists{
        {.id = "easylist-cookies",
         .path = "thirdparties/easylist-cookies.txt",
         .title = "EasyList – Cookie Notices",
         .titlePrefix = "! Title: EasyList",
         .minimumLines = 5000,
         .userVisible = false},
        {.id = "annoyances-cookies",
         .path = "filters/annoyances-cookies.txt",
         .title = "uBlock filters – Cookie Notices",
         .minimumLines = 500,
         .userVisible = false},
    };
    return {.label = "Cookie notice filters",
            .keyPrefix = "hwkx.ubo.cookies",
            .directoryName = "ublock-cookies",
            .lists = std::move(lists)};
}

} // namespace Harnwick::UBlockFilterSource
