#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// How the agent sees a page and points at its parts. The observation numbers the visible controls; the element
/// scripts then address one by that number, its ref, until the next observation or navigation. The scripts are
/// fixed texts into which only integers, true, false and quoted texts are spliced.
namespace Harnwick::PageObservation {

/// The property of the window, in the scripts' own world, that holds the elements of the last observation.
inline constexpr std::string_view refStore = "__veltroseAgentRefs";
inline constexpr std::size_t maximumElements = 60;

struct Element {
    std::int64_t ref = 0;
    std::string role;
    std::string text;
    std::optional<std::string> label;
    std::optional<std::string> field;
    std::optional<std::string> href;
    std::optional<bool> sensitive;
    std::optional<bool> submits;

    bool operator==(const Element&) const = default;
};

struct Snapshot {
    std::string url;
    std::string title;
    std::int64_t scrollY = 0;
    std::int64_t viewportHeight = 0;
    std::int64_t pageHeight = 0;
    std::vector<Element> elements;
    std::string visibleText;

    bool operator==(const Snapshot&) const = default;
};

/// What a click would press.
struct ClickTarget {
    std::string tag;
    std::string text;
    bool submits = false;
    std::string href;
    /// Where the form of the element sends its data, if it has one.
    std::string sends;

    bool operator==(const ClickTarget&) const = default;
};

/// Each script is one expression. The observation gives a JSON text; a document without a body fails it.
const std::string& observeScript();
/// "ok", "submit-blocked", "missing" or "stale".
std::string clickScript(std::int64_t ref, bool allowSubmit);
/// "ok", "submitted", "sensitive", "no-option", "not-editable", "missing" or "stale".
std::string typeScript(std::int64_t ref, std::string_view text, bool submit);
/// A JSON text, or "missing" or "stale".
std::string describeScript(std::int64_t ref);

/// None for anything but the records the scripts write.
std::optional<Snapshot> parse(std::string_view json);
std::optional<ClickTarget> parseTarget(std::string_view json);

/// The text the model reads of a page.
std::string render(const Snapshot& snapshot);

std::string jsString(std::string_view text);

} // namespace Harnwick::PageObservation
