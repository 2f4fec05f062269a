#pragma once

#include <string>

namespace Harnwick {

/// A page's reader text beside its translation.
struct TranslatedPage {
    /// As it was translated: trimmed at both ends.
    std::string original;
    std::string translated;
    /// Nothing here uses a cloud service, so it is always false.
    bool usedCloud = false;
    /// For the user: what was done.
    std::string note;

    bool operator==(const TranslatedPage&) const = default;
};

} // namespace Harnwick
