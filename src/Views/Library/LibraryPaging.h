#pragma once

#include "Platform/Observation/Binding.h"
#include "Platform/UI/UI.h"

#include <string>
#include <utility>

namespace Harnwick {

/// The rows of a library list a page at a time: a new query fetches one page, and "Show More" one page more of the
/// same query. Copies share their state.
class LibraryPaging {
public:
    /// How many rows a keystroke fetches: a few screens. The list builds a row for each row that it holds, and with
    /// 200 the rows of a keystroke held the main loop for 70 ms.
    static constexpr std::size_t pageSize = 50;

    explicit LibraryPaging(Binding<std::string> query) : query_(std::move(query)) {}

    /// How many rows to fetch now. Reading it follows the query and the pages asked for.
    std::size_t limit() const { return pages_().first == query_() ? pages_().second : pageSize; }
    /// Notes what a fetch of `limit` rows gave: a full page may have more after it.
    void fetched(std::size_t rows, std::size_t limit) const { hasMore_.set(rows >= limit); }

    /// "Show More", while the last fetch filled its page.
    UI::View moreButton() const {
        return UI::Button("Show More",
                          [paging = *this] { paging.pages_.set({paging.query_(), paging.limit() + pageSize}); })
            .style("flat")
            .align(UI::Align::center)
            .visible([hasMore = hasMore_] { return hasMore(); });
    }

private:
    Binding<std::string> query_;
    Binding<std::pair<std::string, std::size_t>> pages_ =
        makeState<std::pair<std::string, std::size_t>>({"", pageSize});
    Binding<bool> hasMore_ = makeState(false);
};

} // namespace Harnwick
