#pragma once

#include <string>
#include <string_view>

/// What the reader shows of a page.
namespace Harnwick::ReaderArticle {

/// The reader text without the blank lines and the lines repeating the title at its start, which the reader
/// already shows as its heading.
std::string body(std::string_view readerText, std::string_view title);

} // namespace Harnwick::ReaderArticle
