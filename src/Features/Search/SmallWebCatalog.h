#pragma once

#include "Platform/URL/URL.h"

#include <mutex>
#include <unordered_set>

namespace Harnwick {

/// Independent personal sites, read at the first use. Any thread may use it.
class SmallWebCatalog {
public:
    /// A host, or a host with one path segment, on each line. `text` must outlive the catalog.
    explicit SmallWebCatalog(std::string_view text) : text_(text) {}

    static const SmallWebCatalog& shared();

    bool contains(const URL&) const;

private:
    std::string_view text_;
    mutable std::once_flag loaded_;
    mutable std::unordered_set<std::string_view> entries_;
};

} // namespace Harnwick
