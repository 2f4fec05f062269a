#pragma once

#include "Features/SearchEngines/Bang.h"
#include "Platform/Base/Containers.h"

#include <mutex>

namespace Harnwick {

/// Bangs by trigger and alias, parsed at the first lookup. Any thread may use it.
///
/// The text is `{"bangs": [entry…]}`, each entry being `[trigger, [alias…], template, name, domain]`, optionally
/// followed by `[flag…]` and the snap domain. Entries that are malformed are left out.
class BangCatalog {
public:
    /// `json` must outlive the catalog.
    explicit BangCatalog(std::string_view json) : json_(json) {}

    static const BangCatalog& shared();

    /// Null for an unknown trigger.
    const Bang* bang(std::string_view trigger) const;
    /// Triggers and aliases together.
    std::size_t count() const { return table().indexes.size(); }

    struct Table {
        std::vector<Bang> bangs;
        StringMap<std::size_t> indexes;
    };

private:
    static Table parse(std::string_view json);
    const Table& table() const;

    std::string_view json_;
    mutable std::once_flag parsed_;
    mutable Table table_;
};

} // namespace Harnwick
