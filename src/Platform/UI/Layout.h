#pragma once

#include "Platform/UI/View.h"

#include <algorithm>

namespace Harnwick::UI {

/// What stands in a container: a view, several, or a run of views that changes.
class Content {
public:
    using Receiver = std::function<void(std::vector<View>)>;

    Content(View view) : Content(std::vector{std::move(view)}) {}
    Content(std::vector<View> views);
    explicit Content(std::function<Subscription(Receiver)> publisher) : publisher_(std::move(publisher)) {}

    /// Hands over the views now, and again after each change.
    Subscription publish(Receiver receiver) const { return publisher_(std::move(receiver)); }

private:
    std::function<Subscription(Receiver)> publisher_;
};

using Children = std::vector<Content>;

/// A view for each item. An item that is equal to an earlier one keeps its view, also when it moves; so let
/// items be ids or pointers where a row should keep its state and follow the rest through `Live` values.
template <typename Read, typename Build>
Content ForEach(Read items, Build build) {
    using Item = typename std::decay_t<std::invoke_result_t<Read&>>::value_type;
    using Rows = std::vector<std::pair<Item, View>>;
    return Content([=](Content::Receiver receive) {
        return observe(items, [=, rows = Rows()](const auto& current) mutable {
            auto earlier = std::exchange(rows, {});
            std::vector<View> views;
            for (const auto& item : current) {
                const auto same =
                    std::ranges::find_if(earlier, [&](const auto& row) { return row.second && row.first == item; });
                views.push_back(same != earlier.end() ? std::exchange(same->second, {}) : build(item));
                rows.emplace_back(item, views.back());
            }
            receive(std::move(views));
        });
    });
}

/// The view, or the views, built for the key's present value; built anew only when that changes.
template <typename Read, typename Build>
Content Switch(Read key, Build build) {
    return Content([=](Content::Receiver receive) {
        return observe(key, [=](const auto& value) { receive(std::vector<View>{build(value)}); });
    });
}

/// Built each time the condition becomes true.
Content When(Live<bool> condition, ViewBuilder build, ViewBuilder otherwise = {});

/// Built anew whenever anything that `build` read has changed. For small parts without focus or state.
Content Dynamic(std::function<std::vector<View>()> build);

View VStack(int spacing, Children);
View HStack(int spacing, Children);
/// Left to right, going on in a new line where the width ends.
View Wrap(int spacing, Children);
/// Cells of one size, as many to a line as fit. A cell's natural width is that of its view.
View Grid(int spacing, int maximumColumns, Children);
/// Cells in rows and columns, each column as wide as its widest cell, which a screen reader reads as a table by rows.
/// A row with fewer cells leaves the rest empty.
View Table(int spacing, std::vector<std::vector<View>> rows);
/// `content` with `marker` beside its first line, as a list's item: the marker takes at least `markerWidth`, and the
/// content the rest. Unlike a row of views, it asks the content for its height at that one width, so that items
/// within items lay out in time that grows with their number, not with their depth.
View Marked(View marker, int markerWidth, int spacing, View content);
/// `base` decides the size; each layer lies over it, placed by its alignment.
View Overlay(View base, Children layers);
/// Buttons or fields joined into one control.
View Linked(Children);

/// A banner that a screen reader announces as an alert when it appears. Give it its name and its visibility.
View Notice(View content);

View Spacer();
View Divider();

struct ScrollOptions {
    /// The view is as tall as its content up to this height, rather than taking what it is given.
    std::optional<int> fitsContentUpTo;
    /// When set, each change of this value scrolls to the end.
    std::function<std::uint64_t()> followsEndOn;
};

/// Both kinds take the focus, for their keys, only while they have something to scroll and nothing in them takes it.
View Scroll(View content, ScrollOptions = {});
/// One line that scrolls sideways, without a bar. With `showsBar`, a bar beneath shows where it is and moves it, as
/// under a table or code wider than its place.
View ScrollSideways(View content, bool showsBar = false);

enum class Reveal { fade, fromTop, fromBottom, fromLeading, fromTrailing };

View Revealer(Live<bool> isShown, Reveal, View content);

/// Pages side by side, turned by swiping or by the binding, with dots beneath.
View Pages(Binding<int> current, std::vector<View> pages);

struct HeaderBarOptions {
    std::vector<View> leading;
    View center;
    std::vector<View> trailing;
    /// Whether the window's own buttons stand at each end.
    Live<bool> hasLeadingWindowButtons = true;
    Live<bool> hasTrailingWindowButtons = true;
    /// Of the window's own buttons only the one that closes it, as a small window that asks one thing has.
    bool closesOnly = false;
};

View HeaderBar(HeaderBarOptions);

} // namespace Harnwick::UI
