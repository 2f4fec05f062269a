#include "Platform/Text/Regex.h"

#include "Platform/Text/ICU.h"

#include <unicode/regex.h>

namespace Harnwick {
namespace {

using Clock = std::chrono::steady_clock;

std::string expand(std::string_view replacement, const Regex::Match& match) {
    std::string result;
    for (std::size_t index = 0; index < replacement.size(); ++index) {
        const char next = index + 1 < replacement.size() ? replacement[index + 1] : '\0';
        if (replacement[index] == '$' && next >= '0' && next <= '9') {
            if (const auto group = static_cast<std::size_t>(replacement[++index] - '0'); group < match.groups.size())
                result += match[group];
        } else {
            result += replacement[replacement[index] == '\\' && next != '\0' ? ++index : index];
        }
    }
    return result;
}

} // namespace

struct Regex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
    std::optional<Duration> timeLimit;
};

/// One pass of a pattern over a text.
class Regex::Search {
public:
    Search(const Compiled& compiled, std::string_view text)
        : text_(text), matcher_(compiled.pattern->matcher(status_)) {
        ICU::check(status_);
        matcher_->reset(ICU::inPlace(text).getAlias());
        if (compiled.timeLimit) {
            deadline_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(*compiled.timeLimit);
            matcher_->setMatchCallback(mayGoOn, &deadline_, status_);
        }
    }

    bool findNext() { return matcher_->find(status_); }
    bool matchesWhole() { return matcher_->matches(status_); }

    Match match() {
        Match match{.offset = static_cast<std::size_t>(matcher_->start64(status_))};
        for (int32_t group = 0; group <= matcher_->groupCount(); ++group) {
            auto& captured = match.groups.emplace_back();
            if (const auto start = matcher_->start64(group, status_); start >= 0)
                captured = text_.substr(start, matcher_->end64(group, status_) - start);
        }
        return match;
    }

private:
    static UBool mayGoOn(const void* deadline, int32_t) {
        return Clock::now() < *static_cast<const Clock::time_point*>(deadline);
    }

    UErrorCode status_ = U_ZERO_ERROR;
    std::string_view text_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    Clock::time_point deadline_;
};

Regex::Regex(std::string_view pattern, RegexOptions options) {
    const std::uint32_t flags = (options.ignoreCase ? UREGEX_CASE_INSENSITIVE : 0) |
                                (options.multiline ? UREGEX_MULTILINE : 0) |
                                (options.dotMatchesNewline ? UREGEX_DOTALL : 0);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(ICU::fromUTF8(pattern), flags, status));
    ICU::check(status);
    compiled_ = std::make_shared<Compiled>(Compiled{std::move(compiled), options.timeLimit});
}

std::optional<Regex> Regex::compile(std::string_view pattern, RegexOptions options) {
    try {
        return Regex(pattern, options);
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

std::string Regex::escape(std::string_view text) {
    constexpr std::string_view special = R"(\^$.|?*+()[]{}/)";
    std::string pattern;
    for (const char byte : text) {
        if (special.find(byte) != std::string_view::npos)
            pattern += '\\';
        pattern += byte;
    }
    return pattern;
}

bool Regex::isFoundIn(std::string_view text) const {
    return Search(*compiled_, text).findNext();
}

bool Regex::matchesWhole(std::string_view text) const {
    return Search(*compiled_, text).matchesWhole();
}

std::optional<Regex::Match> Regex::firstMatch(std::string_view text) const {
    Search search(*compiled_, text);
    return search.findNext() ? std::optional(search.match()) : std::nullopt;
}

std::vector<Regex::Match> Regex::allMatches(std::string_view text) const {
    std::vector<Match> matches;
    for (Search search(*compiled_, text); search.findNext();)
        matches.push_back(search.match());
    return matches;
}

std::string Regex::replace(std::string_view text, std::string_view replacement) const {
    return replace(text, [&](const Match& match) { return expand(replacement, match); });
}

std::string Regex::replace(std::string_view text, const std::function<std::string(const Match&)>& replacement) const {
    std::string result;
    std::size_t copied = 0;
    for (Search search(*compiled_, text); search.findNext();) {
        const auto match = search.match();
        result.append(text.substr(copied, match.offset - copied)).append(replacement(match));
        copied = match.end();
    }
    return result.append(text.substr(copied));
}

} // namespace Harnwick
