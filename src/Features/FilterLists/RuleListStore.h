#pragma once

#include "Features/FilterRules/ContentRule.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/Storage/File.h"
#include "Platform/Web/ContentRuleList.h"

namespace Harnwick {

/// The engine's compiled rule lists, kept across launches. Long lists are compiled by the RuleCompiler program, so
/// that the time and the hundreds of megabytes they take are not the browser's.
class RuleListStore : Pinned {
public:
    /// The exit statuses of that program.
    enum class CompilerStatus { compiled, failed, rejected };

    explicit RuleListStore(Path folder);

    Task<std::optional<ContentRuleList>> lookUp(std::string identifier) const;
    /// Throws `RulesRejected` when the rules are at fault, and something else when the disk or the system is.
    Task<ContentRuleList> compile(std::string identifier, std::string rulesJSON);
    Task<> remove(std::string identifier) const;

    struct RobustResult {
        std::optional<ContentRuleList> list;
        /// The rules that it leaves out: all of them when it was given up.
        std::size_t dropped = 0;
    };

    /// The list named by `prefix` and the rules' digest, compiled unless it is there. The engine refuses a whole list
    /// for one bad rule, so those are sought and left out. Throws only when the disk or the system fails.
    Task<RobustResult> compileRobust(std::shared_ptr<const EncodedRules>, std::string prefix);

    /// Removes the lists that `compileRobust` made under any prefix that begins with this one, also in runs that were
    /// interrupted.
    Task<> removeAll(std::string prefix, std::vector<std::string> except = {}) const;

private:
    struct Search;

    Task<> findRejected(Search&, std::size_t begin, std::size_t end);
    Task<std::optional<ContentRuleList>> compileUnlessRejected(std::string identifier, std::string rulesJSON);
    Task<ContentRuleList> compileInHelper(std::string identifier, std::string rulesJSON);

    Path folder_;
    ContentRuleListStore store_;
    AsyncMutex helper_;
};

/// A list that is looked up, or else compiled, when it is first asked for. All who ask meanwhile share that work.
class LazyRuleList : Pinned {
public:
    /// `rulesJSON` is called on another thread.
    LazyRuleList(RuleListStore&, std::string identifier, std::function<std::string()> rulesJSON);

    const std::string& identifier() const { return identifier_; }

    /// None after a failure; the next call tries again.
    Task<std::optional<ContentRuleList>> get();

private:
    Task<> obtain();

    RuleListStore& store_;
    std::string identifier_;
    std::function<std::string()> rulesJSON_;
    std::optional<ContentRuleList> list_;
    std::optional<SharedTask<>> attempt_;
};

} // namespace Harnwick
