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
    const auto wanted = searchForm(needle);
    std::vector<std::pair<double, RowID>> matches;
    auto entry = entries_.begin();
    // strstr is several times faster than std::string::find and memmem.
    for (const char* from = text_.c_str(); const char* match = std::strstr(from, wanted.c_str());) {
        const auto position = static_cast<std::size_t>(match - text_.data());
        entry = std::find_if(entry, entries_.end(), [&](const Entry& candidate) { return candidate.end > position; });
        if (entry == entries_.end())
            break;
        if (entry->row)
            matches.emplace_back(entry->date.unixTime(), *entry->row);
        from = text_.data() + entry->end;
    }

    // Most rows were added in order of date, so from the back the newest are met first.
    const auto newest = matches.rbegin() + std::min(limit, matches.size());
    std::partial_sort(matches.rbegin(), newest, matches.rend(), std::greater());
    std::vector<RowID> rows;
    std::transform(matches.rbegin(), newest, std::back_inserter(rows), [](const auto& match) { return match.second; });
    return rows;
}

} // namespace Harnwick
