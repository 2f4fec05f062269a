#include "Features/Navigation/RedirectDebouncer.h"

#include "Core/Security/Hosts.h"
#include "Core/Security/URLValidator.h"
#include "Features/Navigation/Resources.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

namespace Harnwick::RedirectDebouncer {

namespace {

/// A row of RedirectWrappers.tsv.
struct Rule {
    std::string_view host;
    std::string_view pathPrefix;
    std::vector<std::string_view> parameters;

    bool matchesHost(std::string_view candidate) const {
        return host.starts_with('.') ? Host::isWithin(candidate, host.substr(1)) : candidate == host;
    }

    bool matchesPath(std::string_view path) const {
        return pathPrefix == "/" || Text::startsWithIgnoringASCIICase(Percent::decodeBytes(path), pathPrefix);
    }
};

std::vector<Rule> readRules() {
    std::vector<Rule> rules;
    for (const std::string_view line : Text::words(Resources::RedirectWrappers_tsv(), Text::isNewline)) {
        if (line.starts_with('#'))
            continue;
        const auto fields = Text::words(line);
        rules.push_back({fields.at(0), fields.at(1), {fields.begin() + 2, fields.end()}});
    }
    return rules;
}

const Rule* ruleFor(const URL& url) {
    static const std::vector<Rule> rules = readRules();
    if (!url.isWeb())
        return nullptr;

    const std::string host = Hosts::normalized(url.host());
    for (const Rule& rule : rules) {
        if (rule.matchesHost(host) && rule.matchesPath(url.path()))
            return &rule;
    }
    return nullptr;
}

std::string carriedText(const URL& wrapper, const Rule& rule) {
    if (rule.parameters.empty())
        return Percent::decodeBytes(wrapper.query().value_or(""));

    for (const std::string_view name : rule.parameters) {
        if (auto value = wrapper.queryValue(name); value && !value->empty())
            return std::move(*value);
    }
    return {};
}

std::optional<URL> parseCarried(std::string_view text) {
    text = Text::trim(text);
    if (text.starts_with("//"))
        return URL::parse("https:" + std::string(text));
    if (auto url = URL::parse(text))
        return url;
    // Some wrappers encode their destination twice.
    return URL::parse(Percent::decodeBytes(text));
}

} // namespace

std::optional<URL> unwrap(const URL& url) {
    std::optional<URL> innermost;
    for (int bounce = 0; bounce < maxBounces; ++bounce) {
        auto next = destination(innermost ? *innermost : url);
        if (!next)
            break;
        innermost = std::move(next);
    }
    return innermost;
}

std::optional<URL> destination(const URL& wrapper) {
    const Rule* rule = ruleFor(wrapper);
    if (!rule)
        return std::nullopt;

    auto target = parseCarried(carriedText(wrapper, *rule));
    if (!target || !URLValidator::isWebAddress(*target))
        return std::nullopt;
    if (Hosts::normalized(target->host()) == Hosts::normalized(wrapper.host()) && !ruleFor(*target))
        return std::nullopt;
    return target;
}

} // namespace Harnwick::RedirectDebouncer
