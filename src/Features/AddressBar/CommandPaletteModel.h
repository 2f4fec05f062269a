#pragma once

#include "Platform/Base/Enumeration.h"
#include "Platform/Base/UUID.h"
#include "Platform/Graphics/Symbol.h"
#include "Platform/URL/URL.h"

#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace Harnwick {

/// The groups of the palette, in the order in which it shows them.
enum class PaletteSection { ask, tabs, commands, bookmarks, history, search };

constexpr auto casesOf(PaletteSection) {
    using enum PaletteSection;
    return std::to_array<Case<PaletteSection>>({
        {ask, "ask", "On-device AI"},
        {tabs, "tabs", "Open tabs"},
        {commands, "commands", "Commands"},
        {bookmarks, "bookmarks", "Bookmarks"},
        {history, "history", "History"},
        {search, "search", "Web"},
    });
}

namespace PaletteAction {

struct AskAI {
    std::string text;
};
struct SearchWeb {
    std::string text;
};
struct SwitchTab {
    UUID id;
};
struct Open {
    URL url;
};
struct Run {
    std::function<void()> action;
};

} // namespace PaletteAction

/// One row of the palette. Rows are the same when their ids are.
struct PaletteItem {
    using Action = std::variant<PaletteAction::AskAI, PaletteAction::SearchWeb, PaletteAction::SwitchTab,
                                PaletteAction::Open, PaletteAction::Run>;

    /// The kind of row, a colon, and what tells it from the others of its kind.
    std::string id;
    PaletteSection section;
    std::string title;
    std::optional<std::string> subtitle;
    Symbol systemImage;
    Action action;

    bool operator==(const PaletteItem& other) const { return id == other.id; }
};

struct PaletteTabRef {
    UUID id;
    std::string title;
    std::optional<URL> url;
    bool isPrivate = false;
    bool isSelected = false;

    bool operator==(const PaletteTabRef&) const = default;
};

/// A bookmark or a visited site.
struct PaletteLink {
    std::string title;
    URL url;

    bool operator==(const PaletteLink&) const = default;
};

struct PaletteCommand {
    std::string title;
    Symbol systemImage;
    /// Other words that find the command.
    std::vector<std::string> keywords;
    std::function<void()> run;
};

/// Turns the palette's query and what it can offer into its rows. Pure, and callable from any thread.
namespace CommandPaletteModel {

constexpr std::size_t tabLimit = 6;
constexpr std::size_t commandLimit = 8;
constexpr std::size_t bookmarkLimit = 5;
constexpr std::size_t historyLimit = 6;

/// In model order: for an address the row that opens it comes first, although the palette lists it under "Web".
/// Sensitive input gives no rows at all.
std::vector<PaletteItem> items(std::string_view query, const std::vector<PaletteTabRef>& tabs,
                               const std::vector<PaletteLink>& bookmarks, const std::vector<PaletteLink>& history,
                               const std::vector<PaletteCommand>& commands, bool aiAvailable);

/// Whether every word of the query occurs somewhere in the fields, ignoring case.
bool matches(std::string_view query, const std::vector<std::string>& fields);

/// 0 when the key begins with the query, 1 when one of its words does, 2 otherwise.
int score(std::string_view key, std::string_view query);

/// Sorts by `score`, keeping the order of equals.
template <typename T, typename Key>
std::vector<T> rank(std::vector<T> values, std::string_view query, Key key) {
    std::vector<std::pair<int, T>> scored;
    scored.reserve(values.size());
    for (auto& value : values)
        scored.emplace_back(score(std::invoke(key, value), query), std::move(value));
    std::ranges::stable_sort(scored, {}, &std::pair<int, T>::first);
    std::vector<T> ranked;
    ranked.reserve(scored.size());
    for (auto& [_, value] : scored)
        ranked.push_back(std::move(value));
    return ranked;
}

} // namespace CommandPaletteModel

} // namespace Harnwick
