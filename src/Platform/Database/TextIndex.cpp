#include "Platform/Database/TextIndex.h"

#include "Platform/Text/Text.h"

#include <algorithm>
#include <cstring>

namespace Harnwick {

namespace {

constexpr char separator = '\x1f';
constexpr char substitute = '\x1e';

/// Folded, and free of the two bytes that end a text in the index.
std::string searchForm(std::string_view text) {
    auto folded = Text::searchFolded(text);
    std::ranges::replace_if(folded, [](char byte) { return byte == '\0' || byte == separator; }, substitute);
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
    // The `limit` newest matches so far, the oldest of them on top, so that a text that matches every row costs
    // no more memory than the rows asked for.
    using Match = std::pair<double, RowID>;
    std::vector<Match> newest;
    const auto isNewer = [](const Match& a, const Match& b) { return a > b; };
    auto entry = entries_.begin();
    // strstr is several times faster than std::string::find and memmem.
    for (const char* from = text_.c_str(); const char* match = std::strstr(from, wanted.c_str());) {
        const auto position = static_cast<std::size_t>(match - text_.data());
        entry = std::find_if(entry, entries_.end(), [&](const Entry& candidate) { return candidate.end > position; });
        if (entry == entries_.end())
            break;
        from = text_.data() + entry->end;
        if (!entry->row)
            continue;
        const Match found(entry->date.unixTime(), *entry->row);
        if (newest.size() < limit) {
            newest.push_back(found);
            std::ranges::push_heap(newest, isNewer);
        } else if (isNewer(found, newest.front())) {
            std::ranges::pop_heap(newest, isNewer);
            newest.back() = found;
            std::ranges::push_heap(newest, isNewer);
        }
    }

    std::ranges::sort(newest, isNewer);
    std::vector<RowID> rows;
    rows.reserve(newest.size());
    std::ranges::transform(newest, std::back_inserter(rows), &Match::second);
    return rows;
}

} // namespace Harnwick
