#include "Platform/Database/TextIndex.h"

#include "Platform/Text/Text.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <queue>

namespace Harnwick {

namespace {

constexpr char separator = '\x1f';
constexpr char substitute = '\x1e';
constexpr std::size_t blockSize = 1024;

std::size_t pairAt(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]) << 8 | static_cast<unsigned char>(text[index + 1]);
}

/// Folded, and free of the byte that ends a text in the index.
std::string searchForm(std::string_view text) {
    auto folded = Text::searchFolded(text);
    std::ranges::replace(folded, separator, substitute);
    return folded;
}

} // namespace

void TextIndex::add(RowID row, Date date, std::span<const std::string> texts) {
    const auto start = text_.size();
    for (const auto& text : texts) {
        // Titles and tags often only repeat the host of an address.
        if (const auto folded = searchForm(text); text_.find(folded, start) == text_.npos)
            text_.append(folded).push_back(separator);
    }
    if (entries_.size() % blockSize == 0) {
        blockPairs_.emplace_back();
        blockNewest_.push_back(date);
    }
    auto& pairs = blockPairs_.back();
    const std::string_view added = text_;
    for (auto index = std::max<std::size_t>(start, 1); index < added.size(); ++index)
        pairs.set(pairAt(added, index - 1));
    blockNewest_.back() = std::max(blockNewest_.back(), date);
    entries_.push_back({row, date, text_.size()});
}

void TextIndex::remove(const std::unordered_set<RowID>& rows) {
    if (rows.empty())
        return;
    for (auto& entry : entries_) {
        if (entry.row && rows.contains(*entry.row)) {
            entry.row.reset();
            ++removedCount_;
        }
    }
}

std::vector<RowID> TextIndex::find(std::string_view needle, std::size_t limit) const {
    if (limit == 0)
        return {};
    const auto wanted = searchForm(needle);
    const auto mayHold = [&](const std::bitset<1 << 16>& pairs) {
        for (std::size_t index = 0; index + 1 < wanted.size(); ++index) {
            if (!pairs.test(pairAt(wanted, index)))
                return false;
        }
        return true;
    };

    // Imports and clocks put rows out of date order, so the blocks are taken by their newest row.
    std::vector<std::size_t> blocks(blockPairs_.size());
    std::iota(blocks.begin(), blocks.end(), 0);
    std::ranges::stable_sort(blocks, std::greater<>(), [&](std::size_t block) { return blockNewest_[block]; });

    // The newest matches so far, the oldest of them on top.
    std::priority_queue<std::pair<Date, RowID>, std::vector<std::pair<Date, RowID>>, std::greater<>> newest;
    for (const auto block : blocks) {
        if (newest.size() == limit && blockNewest_[block] < newest.top().first)
            break;
        if (!mayHold(blockPairs_[block]))
            continue;
        const auto blockStart = block * blockSize;
        const auto blockEnd = std::min(blockStart + blockSize, entries_.size());
        auto entry = entries_.begin() + static_cast<std::ptrdiff_t>(blockStart);
        const char* from = text_.data() + (blockStart == 0 ? 0 : entries_[blockStart - 1].end);
        const char* end = text_.data() + entries_[blockEnd - 1].end;
        while (const void* match = memmem(from, end - from, wanted.data(), wanted.size())) {
            const auto position = static_cast<std::size_t>(static_cast<const char*>(match) - text_.data());
            entry = std::find_if(entry, entries_.end(), [&](const Entry& next) { return next.end > position; });
            if (entry->row) {
                newest.emplace(entry->date, *entry->row);
                if (newest.size() > limit)
                    newest.pop();
            }
            from = text_.data() + entry->end;
        }
    }

    std::vector<RowID> rows(newest.size());
    for (auto row = rows.rbegin(); row != rows.rend(); ++row, newest.pop())
        *row = newest.top().second;
    return rows;
}

} // namespace Harnwick
