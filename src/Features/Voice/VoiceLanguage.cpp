#include "Features/Voice/VoiceLanguage.h"

#include <clocale>
#include <cstdlib>

namespace Harnwick::VoiceLanguage {

std::string ofLocale(std::string_view locale) {
    const auto end = locale.find_first_of("_.@");
    const auto language = locale.substr(0, end);
    if (language.empty() || language == "C" || language == "POSIX")
        return "en";
    return std::string(language);
}

std::string current() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* value = std::getenv(name); value && *value)
            return ofLocale(value);
    }
    return "en";
}

} // namespace Harnwick::VoiceLanguage
