#pragma once

#include "Features/FilterLists/FilterListFolder.h"
#include "Features/FilterLists/ListServices.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Observation/Signal.h"

#include <set>

namespace Harnwick {

/// Keeps one family of filter lists chosen, downloaded and compiled, and serves pages from it. Loading, updating,
/// rebuilding and removing take turns, and pages see either all of the old rules or all of the new.
class UBlockFilterLists : Pinned {
public:
    using List = UBlockFilterSource::List;

    /// Reads only the user's choices and the metadata.
    UBlockFilterLists(UBlockFilterSource::Family, ListServices);

    // For pages. While the family is switched off they get nothing.

    /// Loads the installed rules the first time.
    Task<std::vector<ContentRuleList>> adLists();
    Task<std::vector<ContentRuleList>> trackerLists();
    /// None when there is nothing to do on the host. Like `cleanedURL`, it does not wait for the rules to load.
    std::optional<PageFilterBundle> bundle(std::string_view host) const;
    std::optional<URL> cleanedURL(const URL&) const;

    /// What pages get has changed.
    Signal<> changed;

    // For the user; all observable.

    bool enabled() const { return *enabled_; }
    void setEnabled(bool);

    std::vector<List> visibleLists() const;
    bool isListEnabled(const std::string& id) const { return enabledLists_->contains(id); }
    /// The chosen lists and the hidden ones that go with them.
    std::vector<List> activeLists() const;
    /// None while the list is not stored.
    std::optional<std::int64_t> lineCount(const List&) const;

    std::optional<Date> updatedAt() const { return metadata_->updatedAt; }
    std::optional<FilterStats> stats() const;
    bool networkRulesActive() const { return ruleLists_->ads || ruleLists_->privacy; }
    bool genericHidingActive() const { return ruleLists_->cosmetic.has_value(); }
    bool updating() const { return *updating_; }
    /// How the last update or removal ended.
    std::optional<std::string> message() const { return *message_; }

    // Operations. None throws, and after a failure the previous rules are still in force.

    /// Loads the installed rules, once. It compiles only when they do not fit the stored texts or the engine.
    Task<> prepare();

    /// Whether an automatic update should run now.
    bool isDue() const;

    enum class Refresh { due, all };
    Task<> update(NetworkTransparencyLog log, Refresh);

    /// Downloads only when a list that is now active has never been stored.
    Task<> setList(std::string id, bool isEnabled, NetworkTransparencyLog log);

    Task<> removeDownloadedFilters();

private:
    struct RuleLists {
        std::optional<ContentRuleList> ads;
        std::optional<ContentRuleList> privacy;
        std::optional<ContentRuleList> cosmetic;
    };

    struct PageFilters {
        explicit PageFilters(CompactFilterIndex);

        CompactFilterIndex index;
        RemoveParamMatcher removeParams;
    };

    /// The texts to install, and what the server has said about them.
    struct Material {
        FilterListFolder::Texts texts;
        std::map<std::string, FilterListMetadata::FileState> files;
    };

    struct Compiled;
    enum class Installed { whole, withoutNetworkRules };

    // Whoever calls these holds the turn, but for `loadFromDisk`, which takes it.
    Task<> loadFromDisk();
    Task<> rebuildFromRawFiles();
    Task<Installed> install(Material, std::int64_t minimumFilters);
    Task<> clearCompiled();
    Task<> publish(FilterListMetadata, std::shared_ptr<const PageFilters>, RuleLists);
    Task<> saveMetadata();

    Task<std::string> runUpdate(Refresh);
    Task<bool> download(List, Material&);
    bool isStale(const List&) const;
    bool isCompiledFrom(const std::vector<List>&) const;
    std::vector<List> storedActiveLists() const;
    std::string key(std::string_view name) const;

    UBlockFilterSource::Family family_;
    ListServices services_;
    FilterListFolder folder_;
    Observable<bool> enabled_;
    Observable<std::set<std::string>> enabledLists_;
    Observable<FilterListMetadata> metadata_;
    Observable<RuleLists> ruleLists_;
    Observable<bool> updating_;
    Observable<std::optional<std::string>> message_;
    std::shared_ptr<const PageFilters> pageFilters_;
    AsyncMutex turns_;
    std::optional<SharedTask<>> preparation_;
};

} // namespace Harnwick
