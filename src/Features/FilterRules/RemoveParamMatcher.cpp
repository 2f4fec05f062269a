#include "Features/FilterRules/RemoveParamMatcher.h"

#include "Features/FilterRules/DomainList.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

/// Patterns come from lists and addresses from pages, and they meet on the main thread. An address that uses this up
/// is cleaned by names only from there on.
constexpr Duration patternTimeLimit = 10ms;

std::string decoded(std::string_view text) {
    return Percent::decode(text).value_or(std::string(text));
}

} // namespace

bool RemoveParamRule::appliesToHost(std::string_view name) const {
    return (!host || DomainList::matches(*host, name)) &&
           (includes.empty() || DomainList::matchesAny(includes, name)) && !DomainList::matchesAny(excludes, name);
}

RemoveParamMatcher::RemoveParamMatcher(const std::vector<RemoveParamRule>& rules) {
    for (const auto& rule : rules) {
        const std::string_view param = rule.param;
        const auto lastSlash = param.rfind('/');
        if (param.size() < 3 || !param.starts_with('/') || lastSlash == 0) {
            exact_[rule.param].push_back(rule);
            continue;
        }
        const bool ignoreCase = Text::contains(param.substr(lastSlash), "i");
        if (auto pattern = Regex::compile(param.substr(1, lastSlash - 1),
                                          {.ignoreCase = ignoreCase, .timeLimit = patternTimeLimit}))
            patterns_.emplace_back(std::move(*pattern), rule);
    }
}

std::optional<URL> RemoveParamMatcher::cleaned(const URL& url) const {
    const auto query = url.query().value_or("");
    if (url.host().empty() || query.empty())
        return std::nullopt;

    const auto applies = [&](const RemoveParamRule& rule) { return rule.appliesToHost(url.host()); };
    const auto isNamed = [&](std::string_view item) {
        const auto rules = exact_.find(decoded(item.substr(0, item.find('='))));
        return rules != exact_.end() && std::ranges::any_of(rules->second, applies);
    };
    auto items = Text::split(query, "&");
    auto removed = std::erase_if(items, isNamed);

    const auto deadline = std::chrono::steady_clock::now() + patternTimeLimit;
    for (const auto& entry : patterns_) {
        if (!applies(entry.second))
            continue;
        removed += std::erase_if(items, [&](std::string_view item) {
            return std::chrono::steady_clock::now() < deadline && entry.first.isFoundIn(decoded(item));
        });
    }

    if (removed == 0)
        return std::nullopt;
    return items.empty() ? url.withQuery(std::nullopt) : url.withQuery(Text::join(items, "&"));
}

} // namespace Harnwick
