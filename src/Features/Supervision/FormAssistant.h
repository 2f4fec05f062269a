#pragma once

#include "Platform/Async/Task.h"

#include <string>
#include <string_view>

namespace Harnwick {

class TabManager;

/// Fills fields of the selected page on request. Sensitive fields are never filled, by any path.
class FormAssistant {
public:
    /// A name that speaks of passwords, cards, bank or medical data, or hidden fields.
    static bool isSensitiveName(std::string_view name);

    /// The fill script's status word: "ok", "missing", "sensitive", "no-option" or "not-editable". Throws
    /// `permissionDenied` for a sensitive name, and what the page's script throws.
    static Task<std::string> apply(std::string name, std::string value, TabManager& tabs);

    /// The script, for a field found by id or name; only quoted texts are spliced in.
    static std::string fillScript(std::string_view name, std::string_view value);
};

} // namespace Harnwick
