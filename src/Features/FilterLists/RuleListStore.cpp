#include "Features/FilterLists/RuleListStore.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Async/Background.h"
#include "Platform/Base/Containers.h"
#include "Platform/Device/Subprocess.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr const char* identifierPrefix = "veltrose.ubo.v2.";
constexpr std::size_t digestDigits = 32;
constexpr int probeBudget = 40;

struct NamedRules {
    std::string identifier;
    std::string json;
};

NamedRules named(const EncodedRules& rules, const std::string& prefix) {
    auto json = rules.json();
    return {identifierPrefix + prefix + '.' + SHA256::hex(json).substr(0, digestDigits), std::move(json)};
}

} // namespace

struct RuleListStore::Search {
    std::shared_ptr<const EncodedRules> rules;
    std::string probeIdentifier;
    int budget = probeBudget;
    std::vector<std::size_t> rejected;
};

RuleListStore::RuleListStore(Path folder) : folder_(std::move(folder)), store_(folder_) {}

Task<std::optional<ContentRuleList>> RuleListStore::lookUp(std::string identifier) const {
    return store_.lookUp(std::move(identifier));
}

Task<> RuleListStore::remove(std::string identifier) const {
    return store_.remove(std::move(identifier));
}

Task<ContentRuleList> RuleListStore::compile(std::string identifier, std::string rulesJSON) {
    // Even a short list is compiled by the helper: the browser only ever loads what it finds in the store.
    Files::createDirectory(folder_);
    co_return co_await compileInHelper(std::move(identifier), std::move(rulesJSON));
}

Task<ContentRuleList> RuleListStore::compileInHelper(std::string identifier, std::string rulesJSON) {
    const auto turn = co_await helper_.lock();
    const auto result =
        co_await runProcess(Directories::helpers() / "RuleCompiler", {folder_, identifier}, std::move(rulesJSON));
    if (result.exitStatus == static_cast<int>(CompilerStatus::rejected))
        throw RulesRejected();
    if (result.exitStatus == static_cast<int>(CompilerStatus::compiled)) {
        if (auto list = co_await lookUp(identifier))
            co_return std::move(*list);
    }
    throw std::runtime_error("The rule list could not be stored.");
}

Task<std::optional<ContentRuleList>> RuleListStore::compileUnlessRejected(std::string identifier,
                                                                          std::string rulesJSON) {
    try {
        co_return co_await compile(std::move(identifier), std::move(rulesJSON));
    } catch (const RulesRejected&) {
        co_return std::nullopt;
    }
}

Task<RuleListStore::RobustResult> RuleListStore::compileRobust(std::shared_ptr<const EncodedRules> rules,
                                                               std::string prefix) {
    if (rules->empty())
        co_return {};
    auto whole = co_await background([rules, prefix] { return named(*rules, prefix); });
    if (auto list = co_await lookUp(whole.identifier))
        co_return {std::move(list)};
    if (auto list = co_await compileUnlessRejected(whole.identifier, std::move(whole.json)))
        co_return {std::move(list)};

    AppLog::privacy.error(fmt::format("{} rule list failed to compile; looking for the rules WebKit rejects", prefix));
    Search search{.rules = rules, .probeIdentifier = identifierPrefix + prefix + ".probe"};
    co_await findRejected(search, 0, rules->size());
    co_await remove(search.probeIdentifier);
    if (search.budget > 0 && !search.rejected.empty()) {
        auto rest =
            co_await background([search, prefix] { return named(search.rules->without(search.rejected), prefix); });
        if (auto list = co_await compileUnlessRejected(rest.identifier, std::move(rest.json)))
            co_return {std::move(list), search.rejected.size()};
    }
    co_return {.dropped = rules->size()};
}

Task<> RuleListStore::findRejected(Search& search, std::size_t begin, std::size_t end) {
    if (search.budget == 0)
        co_return;
    --search.budget;
    auto json = co_await background([rules = search.rules, begin, end] { return rules->json(begin, end); });
    if (co_await compileUnlessRejected(search.probeIdentifier, std::move(json)))
        co_return;
    if (end - begin == 1) {
        search.rejected.push_back(begin);
        co_return;
    }
    const auto middle = begin + (end - begin) / 2;
    co_await findRejected(search, begin, middle);
    co_await findRejected(search, middle, end);
}

Task<> RuleListStore::removeAll(std::string prefix, std::vector<std::string> except) const {
    const auto stored = co_await store_.identifiers();
    for (const auto& identifier : stored) {
        if (identifier.starts_with(identifierPrefix + prefix) && !contains(except, identifier))
            co_await remove(identifier);
    }
}

LazyRuleList::LazyRuleList(RuleListStore& store, std::string identifier, std::function<std::string()> rulesJSON)
    : store_(store), identifier_(std::move(identifier)), rulesJSON_(std::move(rulesJSON)) {}

Task<std::optional<ContentRuleList>> LazyRuleList::get() {
    if (!list_) {
        if (!attempt_ || attempt_->isFinished())
            attempt_.emplace(obtain());
        co_await attempt_->result();
    }
    co_return list_;
}

Task<> LazyRuleList::obtain() {
    list_ = co_await store_.lookUp(identifier_);
    if (list_)
        co_return;
    auto json = co_await background(rulesJSON_);
    list_ = co_await orNone(store_.compile(identifier_, std::move(json)));
    if (list_)
        AppLog::privacy.info(fmt::format("{} rule list compiled", identifier_));
    else
        AppLog::privacy.error(fmt::format("{} rule list failed to compile", identifier_));
}

} // namespace Harnwick
