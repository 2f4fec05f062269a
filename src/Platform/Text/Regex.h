#pragma once

#include "Platform/Base/Date.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

struct RegexOptions {
    bool ignoreCase = false;
    /// "^" and "$" also match at line breaks.
    bool multiline = false;
    bool dotMatchesNewline = false;
    /// For patterns from outside: a search that takes about this long ends as if nothing more matched.
    std::optional<Duration> timeLimit;
};

/// A compiled regular expression in ICU's syntax. Compile it once; any thread may use it.
class Regex {
public:
    /// Points into the text that was searched.
    struct Match {
        std::size_t offset = 0;
        /// The whole match, then each group; none for a group that took no part.
        std::vector<std::optional<std::string_view>> groups;

        std::string_view text() const { return *groups.front(); }
        std::size_t end() const { return offset + text().size(); }
        std::string_view operator[](std::size_t group) const { return groups.at(group).value_or(""); }
    };

    /// For patterns of our own; throws when one is malformed.
    explicit Regex(std::string_view pattern, RegexOptions options = {});
    /// For patterns from outside; none when one is malformed.
    static std::optional<Regex> compile(std::string_view pattern, RegexOptions options = {});
    /// A pattern that matches `text` as it stands.
    static std::string escape(std::string_view text);

    bool isFoundIn(std::string_view text) const;
    bool matchesWhole(std::string_view text) const;
    std::optional<Match> firstMatch(std::string_view text) const;
    std::vector<Match> allMatches(std::string_view text) const;

    /// In `replacement`, "$1" stands for a group and a backslash protects the next character.
    std::string replace(std::string_view text, std::string_view replacement) const;
    std::string replace(std::string_view text, const std::function<std::string(const Match&)>& replacement) const;

private:
    struct Compiled;
    class Search;

    std::shared_ptr<const Compiled> compiled_;
};

} // namespace Harnwick
