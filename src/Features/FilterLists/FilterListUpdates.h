#pragma once

#include "Features/FilterLists/ListServices.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Observation/Signal.h"

namespace Harnwick {

/// Keeps the `MaintainedHostList` downloaded and compiled. Its getters are observable.
class FilterListUpdates : Pinned {
public:
    explicit FilterListUpdates(ListServices);

    /// Whether lists update by themselves: this one and the filter lists.
    bool automatic() const { return *automatic_; }
    void setAutomatic(bool);

    std::size_t hostCount() const { return *hostCount_; }
    std::optional<Date> updatedAt() const { return *updatedAt_; }
    bool updating() const { return *updating_; }
    /// How the last operation ended, for the user.
    std::optional<std::string> message() const { return *message_; }

    /// None while no list is installed.
    Task<std::optional<ContentRuleList>> list();

    /// Automatic updates are on, and the last attempt was a day ago or more.
    bool isDue() const;

    /// Tells its outcome by `message()`. After any failure the previous list is still in force.
    Task<> update(NetworkTransparencyLog log);

    /// Drops the list and switches automatic updates off. Throws `FileError`, and has then changed nothing.
    void useBundledRules();

    Signal<> changed;

private:
    struct Snapshot;

    Task<> downloadAndInstall();
    std::shared_ptr<LazyRuleList> ruleListFor(const Snapshot&) const;
    Path snapshotFile() const;

    ListServices services_;
    Observable<bool> automatic_;
    Observable<std::size_t> hostCount_;
    Observable<std::optional<Date>> updatedAt_;
    Observable<bool> updating_;
    Observable<std::optional<std::string>> message_;
    std::shared_ptr<LazyRuleList> activeList_;
};

} // namespace Harnwick
