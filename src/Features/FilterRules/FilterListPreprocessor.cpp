#include "Features/FilterRules/FilterListParser.h"
#include "Platform/Base/Containers.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

namespace Harnwick::FilterListParser {
namespace {

/// The names that are true. The first two select the variants that lists keep for blockers which, like this one,
/// work through the engine's declarative rules.
constexpr std::string_view environment[] = {"env_safari", "env_mobile", "ext_ublock", "true"};

/// Reads a condition by recursive descent. It forgives a missing ")" and ignores what is left over.
class Condition {
public:
    explicit Condition(std::string_view text) : rest_(text) {}

    bool expression(int depth = 0) {
        bool value = conjunction(depth);
        while (take("||"))
            value = conjunction(depth) || value;
        return value;
    }

private:
    static constexpr int maximumDepth = 64;

    bool conjunction(int depth) {
        bool value = primary(depth);
        while (take("&&"))
            value = primary(depth) && value;
        return value;
    }

    bool primary(int depth) {
        if (depth > maximumDepth)
            rest_ = {};
        if (take("!"))
            return !primary(depth + 1);
        if (take("(")) {
            const bool value = expression(depth + 1);
            take(")");
            return value;
        }
        const auto name = peek();
        take(name);
        return contains(environment, name);
    }

    bool take(std::string_view token) {
        const bool isNext = peek() == token;
        if (isNext)
            rest_.remove_prefix(token.size());
        return isNext;
    }

    /// The next token; empty at the end.
    std::string_view peek() {
        rest_ = Text::trimStart(rest_, isBlank);
        std::size_t length = 0;
        while (length < rest_.size() && !isBlank(rest_[length]) && operatorLength(rest_.substr(length)) == 0)
            ++length;
        return rest_.substr(0, length > 0 ? length : operatorLength(rest_));
    }

    static bool isBlank(char32_t character) { return character == ' ' || character == '\t'; }

    static std::size_t operatorLength(std::string_view text) {
        for (const std::string_view symbol : {"(", ")", "!", "&&", "||"}) {
            if (text.starts_with(symbol))
                return symbol.size();
        }
        return 0;
    }

    std::string_view rest_;
};

/// Follows the nesting of "!#if", "!#else" and "!#endif".
class Conditionals {
public:
    void read(std::string_view line) {
        if (constexpr std::string_view opening = "!#if "; line.starts_with(opening))
            blocks_.push_back({.isOuterLive = isLive(), .holds = evaluate(line.substr(opening.size()))});
        else if (!blocks_.empty() && isDirective(line, "!#else"))
            blocks_.back().holds = !blocks_.back().holds;
        else if (!blocks_.empty() && isDirective(line, "!#endif"))
            blocks_.pop_back();
    }

    bool isLive() const { return blocks_.empty() || (blocks_.back().isOuterLive && blocks_.back().holds); }

private:
    struct Block {
        bool isOuterLive;
        bool holds;
    };

    static bool isDirective(std::string_view line, std::string_view name) {
        return line.starts_with(name) && (line.size() == name.size() || line[name.size()] == ' ');
    }

    std::vector<Block> blocks_;
};

bool isComment(std::string_view line) {
    return line.empty() || line.starts_with('!') || line.starts_with("[Adblock") || line.starts_with("# ") ||
           line == "#";
}

bool isSafeIncludeName(std::string_view name) {
    static const Regex fileName(R"([A-Za-z0-9._-]{1,80}\.txt)");
    return fileName.matchesWhole(name) && !Text::contains(name, "..");
}

std::optional<std::string_view> includedText(std::string_view line, const IncludeLookup& include) {
    constexpr std::string_view directive = "!#include ";
    if (!include || !line.starts_with(directive))
        return std::nullopt;
    const auto name = Text::trim(line.substr(directive.size()), Text::isSpace);
    return isSafeIncludeName(name) ? include(name) : std::nullopt;
}

} // namespace

bool evaluate(std::string_view condition) {
    return Condition(condition).expression();
}

std::vector<std::string_view> preprocess(std::string_view text, const IncludeLookup& include) {
    std::vector<std::string_view> filters;
    Conditionals conditionals;
    for (const auto written : Text::lines(text)) {
        const auto line = Text::trim(written, Text::isSpace);
        conditionals.read(line);
        if (!conditionals.isLive())
            continue;
        if (const auto included = includedText(line, include))
            std::ranges::copy(preprocess(*included), std::back_inserter(filters));
        else if (!isComment(line))
            filters.push_back(line);
    }
    return filters;
}

} // namespace Harnwick::FilterListParser
