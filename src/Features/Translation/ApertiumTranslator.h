#pragma once

#include "Platform/Async/Task.h"

#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// Rule-based translation by the Apertium program, with the language pairs that the user installed. It works without
/// a model, on this computer only, and fetches nothing.
class ApertiumTranslator {
public:
    /// Throws when the program or the pair is missing, or the program fails or takes too long.
    static Task<std::string> translate(std::string text, std::string source, std::string target);

    /// The installed pair, in the program's listing of them (one a line, such as "spa-eng" or "es-ca" or
    /// "spa-eng_US"), that translates between these languages; a pair without a variant comes first.
    static std::optional<std::string> pairFor(std::string_view listing, std::string_view source,
                                              std::string_view target);
};

} // namespace Harnwick
