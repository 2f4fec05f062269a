#pragma once

#include "Features/FilterRules/FilterIndex.h"

#include <cstdint>

namespace Harnwick {

/// A `FilterIndex` as the browser keeps it while it runs. The real lists file some two hundred thousand short strings,
/// fewer than half of them distinct, which as strings of their own would take several times their length; here every
/// distinct string is stored once, in one buffer, and entries and tables are runs of small offsets into it. It gives
/// the same bundles as the index it is made from.
class CompactFilterIndex {
public:
    class Builder;

    /// Consecutive strings or entries of the index, as the builder hands them out.
    struct Run {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    CompactFilterIndex() = default;
    explicit CompactFilterIndex(const FilterIndex&);

    /// None when anything is missing or of the wrong type, and for another version of the format.
    static std::optional<CompactFilterIndex> decode(std::string_view json);

    PageFilterBundle bundle(std::string_view host) const;

    const std::vector<RemoveParamRule>& removeParams() const { return removeParams_; }

private:
    class Lookup;

    /// A string of `characters_`, which holds each one's length before it: seven bits a byte, the lowest first, and the
    /// top bit set on all but the last.
    struct Piece {
        std::uint32_t offset = 0;
    };
    /// A key and the run filed under it.
    struct Filed {
        Piece key;
        Run run;
    };
    /// Sorted by key.
    using Table = std::vector<Filed>;

    static std::string_view text(const std::string& characters, Piece);
    std::string_view text(Piece piece) const { return text(characters_, piece); }
    std::vector<std::string> strings(Run) const;
    Run excludesOf(std::uint32_t entry) const;
    const Run* find(const Table&, std::string_view key) const;
    /// `set` is a sorted run of strings.
    bool has(Run set, std::string_view key) const;

    std::string characters_;
    std::vector<Piece> strings_;
    /// Of strings: the value of each entry, as in `FilterIndex::Entry`.
    std::vector<Run> entries_;
    /// The few entries that have excludes, by number and in order, with the run of their strings.
    std::vector<std::pair<std::uint32_t, Run>> excludes_;

    Run genericHide_;
    // Of entries.
    Table hide_;
    Table styles_;
    Table procedural_;
    Table scriptlets_;
    // Of strings: the keys of the filters that are cancelled.
    Table hideExceptions_;
    Table scriptletExceptions_;
    // Sorted runs of strings.
    Run noGenericHide_;
    Run noSpecificHide_;
    Run allowlisted_;
    std::vector<RemoveParamRule> removeParams_;
};

/// Fills an index in the order of the stored file: the strings of a list one by one, then the list as a whole.
class CompactFilterIndex::Builder {
public:
    enum class Table { hide, styles, procedural, scriptlets, hideExceptions, scriptletExceptions };
    enum class Set { noGenericHide, noSpecificHide, allowlisted };

    /// `expectedCharacters` only saves growing the buffer.
    explicit Builder(std::size_t expectedCharacters = 0);
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    void addString(std::string_view);
    /// The strings added since the last list was taken.
    Run takeStrings();
    void addEntry(Run value, Run excludes);
    Run takeEntries();

    void setGenericHide(Run entries) { index_.genericHide_ = entries; }
    /// A run of entries, or of strings for the exceptions.
    void file(Table, std::string_view key, Run);
    void setSet(Set, Run strings);
    void setRemoveParams(std::vector<RemoveParamRule> rules) { index_.removeParams_ = std::move(rules); }

    /// None when a table has a key twice.
    std::optional<CompactFilterIndex> finish() &&;

private:
    Piece piece(std::string_view);
    /// The place of `text` in `pieces_`: where it is, or the free one where it would go.
    std::uint32_t& place(std::string_view text);
    CompactFilterIndex::Table& table(Table);
    void sort(Run strings);

    CompactFilterIndex index_;
    /// Every distinct string so far, so that each is stored once: a table of open addressing that holds one more than
    /// each one's offset, and 0 in the free places. It is flat, as a set of nodes would leave its hundred thousand
    /// small pieces of free room, mixed with what came later, in the heap of the thread that reads the index.
    std::vector<std::uint32_t> pieces_;
    std::size_t distinct_ = 0;
    std::uint32_t stringsTaken_ = 0;
    std::uint32_t entriesTaken_ = 0;
};

} // namespace Harnwick
