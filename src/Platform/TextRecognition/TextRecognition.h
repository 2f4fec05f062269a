#pragma once

#include <string_view>
#include <vector>

/// Finds things in English prose by rule of thumb, and would rather miss one than make one up.
/// Results point into the text and come in its order. Callable from any thread.
namespace Harnwick::TextRecognition {

/// Such as "March 5, 2026", "5th of March", "March 2026", "2026-03-05" and "5/3/2026".
std::vector<std::string_view> dates(std::string_view text);

/// Capitalised words that begin with a common given name, follow a title, or are said to have spoken.
std::vector<std::string_view> personalNames(std::string_view text);

} // namespace Harnwick::TextRecognition
