#pragma once

#include <optional>
#include <string>
#include <string_view>

/// Languages of texts, and the codes that name them. Everything here works on any thread.
namespace Harnwick::Language {

/// The language that most of the text is in, as a code such as "es", when the recogniser is sure of it.
std::optional<std::string> recognised(std::string_view text);

/// The language that a code names ("de", "de-AT", "deu"), as its shortest code ("de"); none for a code that names no
/// known language. The code is read as it stands: " de" names none.
std::optional<std::string> canonical(std::string_view code);
/// Its three-letter code, such as "deu".
std::optional<std::string> threeLetterCode(std::string_view code);
/// Its name in English, such as "German".
std::optional<std::string> englishName(std::string_view code);

} // namespace Harnwick::Language
