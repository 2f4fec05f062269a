#pragma once

#include "Platform/UI/View.h"

#include <algorithm>

namespace Harnwick::UI {

/// The rows of a virtual list at one moment.
struct ListRows {
    std::size_t count = 0;
    std::function<View(std::size_t index)> build;
    /// On a click or Return.
    std::function<void(std::size_t index)> activate;
    /// How many rows at the start and at the end are the same as before, and so need not be built again.
    std::size_t unchangedAtStart = 0;
    std::size_t unchangedAtEnd = 0;
};

/// A scrolling list that builds only the rows near the visible ones; `rows` is read again when what it read
/// changes. A `Row` may serve as a row, and one with the style "list-heading" is no button.
View VirtualList(const std::string& name, std::function<ListRows()> rows);

/// A virtual list of items that can be compared.
template <typename Read, typename Build, typename Item = typename std::decay_t<std::invoke_result_t<Read&>>::value_type>
View List(const std::string& name, Read items, Build build,
          std::type_identity_t<std::function<void(const Item&)>> activate = {}) {
    return VirtualList(name, [=, shown = std::make_shared<const std::vector<Item>>()]() mutable {
        const auto before = std::exchange(shown, std::make_shared<const std::vector<Item>>(items()));
        const auto [oldRest, newRest] = std::ranges::mismatch(*before, *shown);
        const auto sameTail = std::mismatch(before->rbegin(), std::make_reverse_iterator(oldRest), shown->rbegin(),
                                            std::make_reverse_iterator(newRest));
        ListRows rows{.count = shown->size(),
                      .build = [build, shown](std::size_t index) { return build((*shown)[index]); },
                      .unchangedAtStart = static_cast<std::size_t>(oldRest - before->begin()),
                      .unchangedAtEnd = static_cast<std::size_t>(sameTail.first - before->rbegin())};
        if (activate)
            rows.activate = [activate, shown](std::size_t index) { activate((*shown)[index]); };
        return rows;
    });
}

} // namespace Harnwick::UI
