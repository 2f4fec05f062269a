#pragma once

#include "Platform/URL/URL.h"

#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// The site of the document that a tab's main frame shows, by the origin that the engine gives the document. Its
/// address need not tell: an about:blank or a blob: is of the page that made it, maybe in another tab, which may
/// fill it as it likes.
struct DocumentSite {
    enum class Kind {
        /// Not read yet, or the tab has no document to read.
        unknown,
        /// A web site: `origin` says which.
        web,
        /// A file of this computer, as the tab's address says.
        local,
        /// An opaque origin, as a document of data: or one that a sandbox made has: no site at all.
        none,
    };
    Kind kind = Kind::unknown;
    /// For `web`: the origin as an address, "https://evil.example/".
    std::optional<URL> origin;
    /// The origin as the engine wrote it, "https://evil.example" or "null", for a script to compare with its own.
    std::string engineOrigin;

    /// From the engine's own words for the document, `self.origin` and its address. A document of a web address
    /// whose origin is opaque, as in a sandbox, is of the site that served it.
    static DocumentSite of(std::string_view engineOrigin, const std::optional<URL>& address);
    /// What the address alone tells: a web address, a file, a blob: by its maker, data: as no site. An about: and
    /// any other is unknown until the engine is asked.
    static DocumentSite fromAddress(const std::optional<URL>& address);

    /// The host of a web site; empty otherwise.
    std::string host() const { return origin ? origin->host() : std::string(); }

    bool operator==(const DocumentSite&) const = default;
};

} // namespace Harnwick
