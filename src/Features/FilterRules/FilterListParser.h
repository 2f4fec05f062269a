#pragma once

#include "Features/FilterRules/CosmeticFilter.h"
#include "Features/FilterRules/NetworkFilter.h"

#include <functional>
#include <variant>

namespace Harnwick {

/// A line of a filter list that runs one of the built-in scriptlets on some hosts, or that cancels such a line.
struct ScriptletFilter {
    DomainList domains;
    bool exception = false;
    /// The canonical name, then its arguments. Empty in the exception that cancels every scriptlet.
    std::vector<std::string> arguments;

    bool operator==(const ScriptletFilter&) const = default;
};

/// Reads filter lists in the uBlock Origin syntax. A list can only choose among what the browser already does, and a
/// line that cannot be used safely is refused rather than repaired.
namespace FilterListParser {

struct Unsupported {
    bool operator==(const Unsupported&) const = default;
};

using Line = std::variant<Unsupported, NetworkFilter, CosmeticFilter, ScriptletFilter>;

/// Gives the text of an included list, which must outlive the lines that are read from it.
using IncludeLookup = std::function<std::optional<std::string_view>(std::string_view name)>;

/// The trimmed filter lines that "!#if" leaves in force, without comments. Includes nest one level deep.
std::vector<std::string_view> preprocess(std::string_view text, const IncludeLookup& include = {});

/// The value of the condition of an "!#if".
bool evaluate(std::string_view condition);

Line classify(std::string_view line);

} // namespace FilterListParser
} // namespace Harnwick
