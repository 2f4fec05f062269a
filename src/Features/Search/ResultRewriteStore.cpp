#include "Features/Search/ResultRewriteStore.h"

#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

constexpr auto jsonFields(const ResultRewriteRule*) {
    using Rule = ResultRewriteRule;
    return std::tuple(JSONField("id", &Rule::id), JSONField("name", &Rule::name), JSONField("pattern", &Rule::pattern),
                      JSONField("replacement", &Rule::replacement), JSONField("note", &Rule::note));
}

namespace {

constexpr auto presetsKey = "hwkx.search.rewrites.presets";
constexpr auto customKey = "hwkx.search.rewrites.custom";

} // namespace

const std::vector<ResultRewriteRule>& ResultRewriteRule::presets() {
    static const std::vector<ResultRewriteRule> rules = {
        {"preset.fandom", "Fandom → BreezeWiki", R"(^https?://([a-z0-9-]+)\.fandom\.com/wiki/(.*)$)",
         "https://breezewiki.com/$1/wiki/$2",
         "Opens Fandom wikis through BreezeWiki, a lighter reader without Fandom's ads and video."},
        {"preset.medium", "Medium → Scribe", R"(^https?://(?:www\.)?medium\.com/(.+)$)", "https://scribe.rip/$1",
         "Opens Medium articles through Scribe, an independent reader. Blogs on their own domains are unchanged."},
        {"preset.reddit", "Reddit → old.reddit", R"(^https?://(?:www\.|new\.)?reddit\.com/(.*)$)",
         "https://old.reddit.com/$1",
         "The classic layout. Reddit now asks you to sign in there when you are logged out."},
    };
    return rules;
}

std::optional<ResultRewriteRule> ResultRewriteRule::parse(std::string_view line) {
    const auto bar = line.rfind('|');
    if (bar == std::string_view::npos)
        return std::nullopt;
    const std::string pattern(Text::trim(line.substr(0, bar)));
    const std::string replacement(Text::trim(line.substr(bar + 1)));
    if (pattern.empty() || replacement.empty() || !Regex::compile(pattern))
        return std::nullopt;
    return ResultRewriteRule{"custom-" + UUID::generate().string().substr(0, 8), pattern, pattern, replacement};
}

ResultRewriteStore::ResultRewriteStore(UserDefaults& defaults)
    : defaults_(defaults),
      enabledPresets_(defaults.get<std::set<std::string>>(presetsKey).value_or(std::set<std::string>())),
      custom_(defaults.get<std::vector<ResultRewriteRule>>(customKey).value_or(std::vector<ResultRewriteRule>())) {}

void ResultRewriteStore::setPreset(const std::string& id, bool isEnabled) {
    auto ids = *enabledPresets_;
    if (isEnabled)
        ids.insert(id);
    else
        ids.erase(id);
    if (defaults_.change(presetsKey, ids))
        enabledPresets_.set(std::move(ids));
}

bool ResultRewriteStore::addCustom(std::string_view line) {
    const auto rule = ResultRewriteRule::parse(line);
    if (!rule)
        return false;
    auto rules = *custom_;
    rules.push_back(*rule);
    saveCustom(std::move(rules));
    return true;
}

void ResultRewriteStore::removeCustom(std::string id) {
    auto rules = *custom_;
    std::erase_if(rules, [&](const auto& rule) { return rule.id == id; });
    saveCustom(std::move(rules));
}

void ResultRewriteStore::saveCustom(std::vector<ResultRewriteRule> rules) {
    if (defaults_.change(customKey, rules))
        custom_.set(std::move(rules));
}

std::optional<URL> ResultRewriteStore::rewrite(const URL& url) const {
    for (const auto& preset : ResultRewriteRule::presets()) {
        if (auto rewritten = isEnabled(preset) ? apply(preset, url) : std::nullopt)
            return rewritten;
    }
    for (const auto& rule : custom()) {
        if (auto rewritten = apply(rule, url))
            return rewritten;
    }
    return std::nullopt;
}

std::optional<URL> ResultRewriteStore::apply(const ResultRewriteRule& rule, const URL& url) const {
    const auto [compiled, isNew] = compiledPatterns_.try_emplace(rule.pattern);
    if (isNew)
        compiled->second = Regex::compile(rule.pattern, {.ignoreCase = true, .timeLimit = 5ms});
    if (!compiled->second)
        return std::nullopt;
    const auto rewritten = URL::parse(compiled->second->replace(url.string(), rule.replacement));
    return rewritten && rewritten->isWeb() && rewritten != url ? rewritten : std::nullopt;
}

} // namespace Harnwick
