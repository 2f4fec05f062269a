#pragma once

#include <string>

namespace Harnwick::VoiceLanguage {

/// The two- or three-letter code of the user's language, from the locale that messages are shown in; "en" for the
/// C and POSIX locales and when none is set.
std::string current();
/// The same for a locale name such as "de_AT.UTF-8".
std::string ofLocale(std::string_view locale);

} // namespace Harnwick::VoiceLanguage
