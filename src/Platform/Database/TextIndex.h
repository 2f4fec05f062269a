#pragma once

#include "Platform/Database/SQLValue.h"

#include <bitset>
#include <span>
#include <unordered_set>

namespace Harnwick {

/// Finds rows by any part of their texts, ignoring case and diacritics.
///
/// The folded texts lie end to end in memory, where a hundred thousand are searched in about a millisecond.
/// An index on disk could not serve two-letter searches, and would keep traces of deleted rows. They are searched
/// in blocks, the block with the newest row first, so that a search that many rows match ends once no block left
/// can hold a newer one, whatever order the rows came in; a block is passed over when a pair of letters of the text
/// is nowhere in it.
class TextIndex {
public:
    void add(RowID row, Date date, std::span<const std::string> texts);
    void remove(const std::unordered_set<RowID>& rows);

    /// The `limit` newest rows with a text that contains `needle`, newest first.
    std::vector<RowID> find(std::string_view needle, std::size_t limit) const;

    /// True when most of its memory is taken by rows that were removed.
    bool isWasteful() const { return removedCount_ > entries_.size() / 2; }

private:
    struct Entry {
        std::optional<RowID> row;
        Date date;
        /// Where its texts end in `text_`, and those of the next entry begin.
        std::size_t end;
    };

    std::string text_;
    std::vector<Entry> entries_;
    /// For each block, the pairs of bytes that follow each other in its texts.
    std::vector<std::bitset<1 << 16>> blockPairs_;
    /// For each block, the latest date of its entries.
    std::vector<Date> blockNewest_;
    std::size_t removedCount_ = 0;
};

} // namespace Harnwick
