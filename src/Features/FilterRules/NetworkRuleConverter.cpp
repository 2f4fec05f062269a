#include "Features/FilterRules/NetworkRuleConverter.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"

#include <span>

namespace Harnwick::NetworkRuleConverter {
namespace {

using Kind = NetworkFilter::Kind;
using Action = ContentRule::Action;

constexpr std::size_t maximumPatternLength = 1024;
constexpr std::string_view separator = "[^a-zA-Z0-9_.%-]";

constexpr std::string_view subresourceTypes[] = {
    "image", "style-sheet", "script", "font", "media", "svg-document", "fetch", "websocket", "ping", "other",
};

/// Frames are missing: the engine knows them as documents in a child frame, which takes a rule of its own.
constexpr std::pair<Kind, std::string_view> resourceTypesOfKinds[] = {
    {Kind::script, "script"},      {Kind::image, "image"},
    {Kind::image, "svg-document"}, {Kind::stylesheet, "style-sheet"},
    {Kind::xhr, "fetch"},          {Kind::media, "media"},
    {Kind::font, "font"},          {Kind::object, "other"},
    {Kind::ping, "ping"},          {Kind::websocket, "websocket"},
    {Kind::other, "other"},
};

bool isPrintableASCII(char byte) {
    return byte >= '!' && byte <= '~';
}

bool isLetterOrDigit(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9');
}

bool isHostCharacter(char byte) {
    return isLetterOrDigit(byte) || byte == '.' || byte == '-' || byte == '_';
}

/// A pattern with its anchors taken off.
struct Pattern {
    enum class Start { anywhere, address, host };

    Start start = Start::anywhere;
    std::string_view body;
    bool isAnchoredAtEnd = false;

    explicit Pattern(std::string_view text) {
        if (text.starts_with('|'))
            start = text.starts_with("||") ? Start::host : Start::address;
        body = Text::withoutPrefix(text, start == Start::host ? "||" : "|");
        isAnchoredAtEnd = body.ends_with('|') && !body.ends_with("\\|");
        body.remove_suffix(isAnchoredAtEnd);
    }

    std::string_view withoutTrailingSeparators() const { return body.substr(0, body.find_last_not_of("^/") + 1); }

    bool namesBareHost() const {
        const auto host = withoutTrailingSeparators();
        return start == Start::host && !host.empty() && body.size() - host.size() <= 1 &&
               std::ranges::all_of(host, isHostCharacter);
    }
};

void appendTranslation(std::string& expression, std::string_view body) {
    constexpr std::string_view special = R"(.+?()[]{}\$|)";
    for (const char byte : body) {
        if (byte == '*')
            expression += ".*";
        else if (byte == '^')
            expression += separator;
        else if (!isLetterOrDigit(byte) && contains(special, byte))
            expression += {'\\', byte};
        else
            expression += byte;
    }
}

std::optional<std::string> urlFilter(const Pattern& pattern) {
    const auto isWildcard = [](char32_t character) { return character == '*'; };
    auto body = pattern.isAnchoredAtEnd ? pattern.body : Text::trimEnd(pattern.body, isWildcard);
    std::string expression;
    switch (pattern.start) {
    case Pattern::Start::anywhere: body = Text::trimStart(body, isWildcard); break;
    case Pattern::Start::address: expression = "^"; break;
    case Pattern::Start::host:
        const auto host = pattern.withoutTrailingSeparators();
        if (body.empty() || !(host.empty() || isLetterOrDigit(host.front()) || isWildcard(host.front())))
            return std::nullopt;
        expression = R"(^[^:]+://([^/]*\.)?)";
        break;
    }
    appendTranslation(expression, body);
    if (pattern.isAnchoredAtEnd)
        expression += '$';
    return expression.empty() ? ".*" : std::move(expression);
}

std::vector<std::string> withSubdomains(const std::vector<std::string>& domains) {
    return mapped(domains, [](const auto& domain) { return '*' + domain; });
}

bool canExpress(const DomainList& domains) {
    return (domains.includes.empty() || domains.excludes.empty()) &&
           std::ranges::none_of(domains.includes, DomainList::isEntityKey) &&
           std::ranges::none_of(domains.excludes, DomainList::isEntityKey);
}

/// The filter's rule for requests of every type.
std::optional<ContentRule> baseRule(const NetworkFilter& filter, const Pattern& pattern) {
    if (filter.pattern.size() > maximumPatternLength || !std::ranges::all_of(filter.pattern, isPrintableASCII) ||
        !canExpress(filter.domains))
        return std::nullopt;
    auto expression = urlFilter(pattern);
    if (!expression)
        return std::nullopt;

    ContentRule rule{
        .trigger = {.urlFilter = std::move(*expression),
                    .ifDomain = withSubdomains(filter.domains.includes),
                    .unlessDomain = withSubdomains(filter.domains.excludes)},
        .action = filter.exception ? Action::ignorePreviousRules : Action::block,
    };
    if (filter.matchCase)
        rule.trigger.caseSensitive = true;
    if (filter.party)
        rule.trigger.loadType = {filter.party == NetworkFilter::Party::third ? "third-party" : "first-party"};
    return rule;
}

std::vector<std::string_view> resourceTypes(const std::set<Kind>& kinds) {
    if (kinds.empty())
        return {std::begin(subresourceTypes), std::end(subresourceTypes)};
    std::vector<std::string_view> types;
    for (const auto& [kind, type] : resourceTypesOfKinds) {
        if (kinds.contains(kind) && !contains(types, type))
            types.push_back(type);
    }
    return types;
}

/// A separator that ends a filter also matches the end of the address. The engine's expressions have no alternation, so
/// each rule gets a twin that ends there. After a host name the address always goes on, with a path, so a separator
/// that follows one needs none.
void matchAlsoAtEnd(const Pattern& pattern, std::vector<ContentRule>& rules) {
    const auto beforeSeparator = pattern.body.substr(0, pattern.body.size() - 1);
    if (pattern.start == Pattern::Start::host && std::ranges::all_of(beforeSeparator, isHostCharacter))
        return;
    const auto count = rules.size();
    for (std::size_t index = 0; index < count; ++index) {
        std::string_view expression = rules[index].trigger.urlFilter;
        const bool isAnchored = expression.ends_with('$');
        if (!expression.substr(0, expression.size() - isAnchored).ends_with(separator))
            return;
        expression.remove_suffix(separator.size() + isAnchored);
        auto twin = rules[index];
        twin.trigger.urlFilter = std::string(expression) + '$';
        rules.push_back(std::move(twin));
    }
}

void moveTo(std::vector<ContentRule>& target, std::vector<ContentRule>&& rules) {
    std::ranges::move(rules, std::back_inserter(target));
}

/// Sorts the rules of one output by their precedence.
class Conversion {
public:
    void add(const NetworkFilter& filter) {
        if (!filter.pageExceptions.empty() && (!addPageExceptions(filter) || filter.kinds.empty()))
            return;
        auto converted = rules(filter);
        ++(converted.empty() ? output_.skipped : output_.converted);
        moveTo(filter.exception ? exceptions_ : filter.important ? important_ : output_.rules, std::move(converted));
    }

    /// Ordinary blocks give way first: a lost exception would break a site.
    Output finish() && {
        const auto protectedRules = exceptions_.size() + siteExceptions_.size() + important_.size();
        keepFirst(maximumRules - std::min(protectedRules, maximumRules));
        for (auto* rules : {&exceptions_, &siteExceptions_, &important_})
            moveTo(output_.rules, std::move(*rules));
        keepFirst(maximumRules);
        return std::move(output_);
    }

private:
    bool addPageExceptions(const NetworkFilter& filter) {
        const auto host = filter.anchoredHost();
        ++(host ? output_.converted : output_.skipped);
        if (!host)
            return false;
        for (const auto kind : filter.pageExceptions)
            output_.pageExceptions.emplace_back(*host, kind);
        if (filter.pageExceptions.contains(NetworkFilter::PageException::document))
            siteExceptions_.push_back({{.ifDomain = withSubdomains({*host})}, Action::ignorePreviousRules});
        return true;
    }

    void keepFirst(std::size_t count) {
        if (output_.rules.size() <= count)
            return;
        output_.skipped += output_.rules.size() - count;
        output_.rules.resize(count);
    }

    Output output_;
    std::vector<ContentRule> exceptions_;
    std::vector<ContentRule> siteExceptions_;
    std::vector<ContentRule> important_;
};

} // namespace

std::vector<ContentRule> rules(const NetworkFilter& filter) {
    const Pattern pattern(filter.pattern);
    auto base = baseRule(filter, pattern);
    if (!base)
        return {};
    std::vector<ContentRule> rules;
    // Only a bare host is also blocked as the page that the user goes to.
    if (filter.kinds.empty() && (filter.exception || pattern.namesBareHost())) {
        rules.push_back(std::move(*base));
    } else {
        if (auto types = resourceTypes(filter.kinds); !types.empty())
            rules.emplace_back(*base).trigger.resourceType = std::move(types);
        if (filter.kinds.empty() || filter.kinds.contains(Kind::frame)) {
            auto& trigger = rules.emplace_back(std::move(*base)).trigger;
            trigger.resourceType = {"document"};
            trigger.loadContext = {"child-frame"};
        }
    }
    matchAlsoAtEnd(pattern, rules);
    return rules;
}

Output convert(const std::vector<NetworkFilter>& filters) {
    const auto cancelled = NetworkFilter::cancelledIdentities(filters);
    Conversion conversion;
    for (const auto& filter : filters) {
        if (!filter.removeParam && !cancelled.contains(filter.identity))
            conversion.add(filter);
    }
    return std::move(conversion).finish();
}

std::vector<ContentRule> cosmeticRules(const std::vector<std::string>& selectors,
                                       std::vector<std::string> unlessDomains, std::size_t groupSize) {
    std::ranges::sort(unlessDomains);
    const ContentRule::Trigger trigger{.unlessDomain = withSubdomains(unlessDomains)};
    std::vector<ContentRule> rules;
    for (std::size_t start = 0; start < selectors.size(); start += groupSize) {
        const auto group = std::span(selectors).subspan(start, std::min(groupSize, selectors.size() - start));
        rules.push_back({trigger, Action::hide, Text::join(group, ", ")});
    }
    return rules;
}

} // namespace Harnwick::NetworkRuleConverter
