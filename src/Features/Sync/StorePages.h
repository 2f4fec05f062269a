#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Platform/Async/Task.h"

namespace Harnwick {

/// Every row of a table, a page at a time with the window drawing between pages, in the order of insertion.
template <typename T>
Task<std::vector<T>> everyRow(Table<T> table) {
    constexpr std::size_t pageSize = 2'000;
    std::vector<T> rows;
    for (;;) {
        auto page = (rows.empty() ? table : table.after(rows.back().rowID)).limit(pageSize).all();
        const auto isLast = page.size() < pageSize;
        std::ranges::move(page, std::back_inserter(rows));
        if (isLast)
            co_return rows;
        co_await yield();
    }
}

} // namespace Harnwick
