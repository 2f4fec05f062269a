#pragma once

#include "Features/FilterRules/RemoveParamMatcher.h"

namespace Harnwick {

/// What the page runtime does on one host, with every exception already applied.
struct PageFilterBundle {
    std::string host;
    /// Selectors that are hidden in frames of other hosts too.
    std::vector<std::string> generic;
    std::vector<std::string> hide;
    /// Each a selector and its declarations.
    std::vector<std::vector<std::string>> styles;
    /// Each a name and its arguments.
    std::vector<std::vector<std::string>> scriptlets;
    std::vector<std::string> procedural;

    bool isEmpty() const {
        return generic.empty() && hide.empty() && styles.empty() && scriptlets.empty() && procedural.empty();
    }

    bool operator==(const PageFilterBundle&) const = default;
};

/// The filters that the engine's rules cannot express, filed under the keys of `DomainList::keys`, as the compiler
/// makes them and the stored file holds them. The browser keeps a `CompactFilterIndex` of it.
struct FilterIndex {
    static constexpr int formatVersion = 2;

    using Value = std::vector<std::string>;

    struct Entry {
        /// A selector, a selector and its declarations, or a scriptlet's name and arguments.
        Value value;
        std::vector<std::string> excludes;

        bool operator==(const Entry&) const = default;
    };

    using Entries = StringMap<std::vector<Entry>>;
    /// The keys of the filters that are cancelled; under "" those that are cancelled everywhere.
    using Exceptions = StringMap<std::vector<std::string>>;

    std::vector<Entry> genericHide;
    Entries hide;
    Entries styles;
    Entries procedural;
    Exceptions hideExceptions;
    Entries scriptlets;
    /// An empty key under a host cancels all of its scriptlets.
    Exceptions scriptletExceptions;
    std::vector<RemoveParamRule> removeParams;
    StringSet noGenericHide;
    /// Hosts without any cosmetic filters.
    StringSet noSpecificHide;
    /// Hosts without scriptlets either.
    StringSet allowlisted;

    // What an exception must say to cancel an entry.
    static std::string selectorKey(const Value&);
    static std::string scriptletKey(const Value&);

    std::string encode() const;
    /// None when anything is missing or of the wrong type, and for another version of the format. The browser reads
    /// its index with `CompactFilterIndex::decode`, which is quicker.
    static std::optional<FilterIndex> decode(std::string_view json);

    bool operator==(const FilterIndex&) const = default;
};

} // namespace Harnwick
