#pragma once

#include <string>
#include <string_view>

/// The script that describes a page. It belongs in the main frame and in our own script world, out of the page's reach.
namespace Harnwick::PageExtractorJavaScript {

/// Defines `window.hwkxExtract()`.
const std::string& source();

/// Evaluates to what `PageContentExtractor` reads; to null on a payment page.
inline constexpr std::string_view invocation = "window.hwkxExtract && window.hwkxExtract()";

} // namespace Harnwick::PageExtractorJavaScript
