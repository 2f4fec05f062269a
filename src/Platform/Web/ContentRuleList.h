#pragma once

#include "Platform/Async/Task.h"

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct _WebKitUserContentFilter;
struct _WebKitUserContentFilterStore;

namespace Harnwick {

/// Compiled content-blocking rules, ready for any number of web views. Copies are equal; two look-ups are not.
/// A view holds at most one list for each identifier.
class ContentRuleList {
public:
    explicit ContentRuleList(_WebKitUserContentFilter* adopted);

    std::string identifier() const;

    _WebKitUserContentFilter* filter() const { return filter_.get(); }
    bool operator==(const ContentRuleList&) const = default;

private:
    std::shared_ptr<_WebKitUserContentFilter> filter_;
};

/// The engine refuses a whole list when it cannot read one of its rules.
class RulesRejected : public std::runtime_error {
public:
    RulesRejected() : std::runtime_error("The web engine rejected a content-blocking rule.") {}
};

/// A folder of compiled lists, which several processes may share. Needs no display, and its tasks may outlive it.
class ContentRuleListStore {
public:
    explicit ContentRuleListStore(const std::filesystem::path& folder);

    /// Replaces any list of that identifier; throws `RulesRejected`, or another error when it cannot be stored. A long
    /// list takes hundreds of megabytes and holds the calling thread for a while: compile those in a helper process.
    Task<ContentRuleList> compile(std::string identifier, std::string rulesJSON) const;
    /// None also for a list that is damaged or that this version of the engine cannot read.
    Task<std::optional<ContentRuleList>> lookUp(std::string identifier) const;
    /// Never throws. Views that hold the list go on using it.
    Task<> remove(std::string identifier) const;
    Task<std::vector<std::string>> identifiers() const;

private:
    std::shared_ptr<_WebKitUserContentFilterStore> store_;
};

} // namespace Harnwick
