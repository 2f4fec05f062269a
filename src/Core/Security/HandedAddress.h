#pragma once

#include "Platform/URL/URL.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// An address that the desktop hands to the program as it starts it, or to the one that runs: from the command line, a
/// link or "Open With". A web page, a link of the program's own, or a file of this computer, which may be given as a
/// path; anything else is refused with a sentence that says why.
struct HandedAddress {
    /// What to open; none when it can't be opened.
    std::optional<URL> url;
    /// Why it can't be, for the window to say; empty with an address.
    std::string refusal;

    /// Reads one argument of a start that was made from `folder`, against which a relative path is read. A file
    /// must be there, and be a file rather than a folder, when it is read.
    static HandedAddress read(std::string_view argument, const std::filesystem::path& folder);

    /// Why a page may not open `url`, a file of this computer that was not handed over, in the words that a refused
    /// argument has.
    static std::string refusedNavigation(const URL& url);

    bool operator==(const HandedAddress&) const = default;
};

} // namespace Harnwick
