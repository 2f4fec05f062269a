#include "Features/FilterRules/FilterListParser.h"

#include "Features/FilterRules/ScriptletLibrary.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::FilterListParser {
namespace {

constexpr auto npos = std::string_view::npos;

struct Separator {
    std::string_view text;
    bool isException = false;
    /// Lines that bring their own style sheets or scripts are not.
    bool isAccepted = false;
};

constexpr Separator separators[] = {
    {.text = "#@?#", .isException = true, .isAccepted = true},
    {.text = "#@$#", .isException = true},
    {.text = "#@%#", .isException = true},
    {.text = "#@#", .isException = true, .isAccepted = true},
    {.text = "#?#", .isAccepted = true},
    {.text = "#$#"},
    {.text = "#%#"},
    {.text = "##", .isAccepted = true},
};

struct CosmeticLine {
    std::string_view domains;
    Separator separator;
    std::string_view body;
};

std::optional<CosmeticLine> splitAtSeparator(std::string_view line) {
    for (auto hash = line.find('#'); hash != npos; hash = line.find('#', hash + 1)) {
        for (const auto& separator : separators) {
            if (line.substr(hash).starts_with(separator.text))
                return CosmeticLine{line.substr(0, hash), separator, line.substr(hash + separator.text.size())};
        }
    }
    return std::nullopt;
}

std::string_view skipSpaces(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

// Each of these two takes one argument from `rest`, and leaves it empty or at the next comma.

std::optional<std::string> takeQuotedArgument(std::string_view& rest) {
    if (rest.empty() || !Text::contains("'\"`", rest.substr(0, 1)))
        return std::nullopt;
    std::size_t end = 1;
    while (end < rest.size() && rest[end] != rest.front())
        end += rest[end] == '\\' ? 2 : 1;
    if (end >= rest.size())
        return std::nullopt;
    const auto after = skipSpaces(rest.substr(end + 1));
    if (!after.empty() && !after.starts_with(','))
        return std::nullopt;
    return std::string(std::exchange(rest, after).substr(1, end - 1));
}

std::string takePlainArgument(std::string_view& rest) {
    std::string argument;
    for (; !rest.empty() && !rest.starts_with(','); rest.remove_prefix(1)) {
        if (rest.starts_with("\\,"))
            rest.remove_prefix(1);
        argument += rest.front();
    }
    return std::string(Text::trim(argument, Text::isSpace));
}

std::vector<std::string> parseScriptletArguments(std::string_view rest) {
    std::vector<std::string> arguments;
    for (;; rest.remove_prefix(1)) {
        rest = skipSpaces(rest);
        auto quoted = takeQuotedArgument(rest);
        arguments.push_back(quoted ? std::move(*quoted) : takePlainArgument(rest));
        if (rest.empty())
            return arguments;
    }
}

/// `call` is what stands between "+js(" and ")".
Line classifyScriptlet(ScriptletFilter filter, std::string_view call) {
    if (Text::consistsOf(call, Text::isSpace))
        return filter.exception ? Line(std::move(filter)) : Unsupported();
    filter.arguments = parseScriptletArguments(call);
    const auto name = ScriptletLibrary::canonicalName(filter.arguments.front());
    if (!name || (!filter.exception && filter.domains.includes.empty()))
        return Unsupported();
    filter.arguments.front() = *name;
    return filter;
}

Line classifyCosmetic(const CosmeticLine& line) {
    auto domains = DomainList::parse(line.domains, ",");
    // A "^" begins a filter on the page's HTML source, which the engine gives no access to.
    if (!line.separator.isAccepted || !domains || line.body.starts_with('^'))
        return Unsupported();

    if (constexpr std::string_view opening = "+js("; line.body.starts_with(opening)) {
        if (!line.body.ends_with(')'))
            return Unsupported();
        return classifyScriptlet({std::move(*domains), line.separator.isException},
                                 Text::withoutSuffix(line.body.substr(opening.size()), ")"));
    }
    if (auto selector = CosmeticFilter::Selector::parse(line.body))
        return CosmeticFilter{std::move(*domains), line.separator.isException, std::move(*selector)};
    return Unsupported();
}

} // namespace

Line classify(std::string_view line) {
    if (const auto cosmetic = splitAtSeparator(line))
        return classifyCosmetic(*cosmetic);
    if (auto filter = NetworkFilter::parse(line))
        return std::move(*filter);
    return Unsupported();
}

} // namespace Harnwick::FilterListParser
