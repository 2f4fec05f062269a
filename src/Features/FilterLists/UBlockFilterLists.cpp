// The user's choices, and the answers to pages.

#include "Features/FilterLists/UBlockFilterLists.h"

#include "Platform/Storage/UserDefaults.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

std::vector<ContentRuleList> thosePresent(std::initializer_list<std::optional<ContentRuleList>> candidates) {
    std::vector<ContentRuleList> lists;
    for (const auto& list : candidates) {
        if (list)
            lists.push_back(*list);
    }
    return lists;
}

} // namespace

UBlockFilterLists::UBlockFilterLists(UBlockFilterSource::Family family, ListServices services)
    : family_(std::move(family)),
      services_(std::move(services)),
      folder_(services_.directory / family_.directoryName),
      enabled_(services_.defaults.get<bool>(key("enabled")).value_or(true)),
      metadata_(folder_.metadata()) {
    const auto chosen =
        services_.defaults.get<std::vector<std::string>>(key("lists")).value_or(mapped(visibleLists(), &List::id));
    enabledLists_.set({chosen.begin(), chosen.end()});
}

Task<std::vector<ContentRuleList>> UBlockFilterLists::adLists() {
    if (enabled())
        co_await prepare();
    co_return enabled() ? thosePresent({ruleLists_->ads, ruleLists_->cosmetic}) : thosePresent({});
}

Task<std::vector<ContentRuleList>> UBlockFilterLists::trackerLists() {
    if (enabled())
        co_await prepare();
    co_return enabled() ? thosePresent({ruleLists_->privacy}) : thosePresent({});
}

std::optional<PageFilterBundle> UBlockFilterLists::bundle(std::string_view host) const {
    if (!enabled() || !pageFilters_)
        return std::nullopt;
    auto bundle = pageFilters_->index.bundle(host);
    return bundle.isEmpty() ? std::nullopt : std::optional(std::move(bundle));
}

std::optional<URL> UBlockFilterLists::cleanedURL(const URL& url) const {
    return enabled() && pageFilters_ && url.isWeb() ? pageFilters_->removeParams.cleaned(url) : std::nullopt;
}

void UBlockFilterLists::setEnabled(bool isEnabled) {
    if (isEnabled == enabled())
        return;
    if (!services_.defaults.change(key("enabled"), isEnabled))
        return;
    enabled_.set(isEnabled);
    changed.emit();
}

std::vector<UBlockFilterLists::List> UBlockFilterLists::visibleLists() const {
    return filtered(family_.lists, [](const List& list) { return list.userVisible; });
}

std::vector<UBlockFilterLists::List> UBlockFilterLists::activeLists() const {
    const bool isAnyChosen = visibleLists().empty() || !enabledLists_->empty();
    return filtered(family_.lists, [&](const List& list) {
        if (list.userVisible)
            return isListEnabled(list.id);
        return list.follows ? isListEnabled(*list.follows) : isAnyChosen;
    });
}

std::optional<std::int64_t> UBlockFilterLists::lineCount(const List& list) const {
    const auto state = metadata_->files.find(list.file());
    return state == metadata_->files.end() ? std::nullopt : state->second.lines;
}

std::optional<FilterStats> UBlockFilterLists::stats() const {
    return isCompiledFrom({}) ? std::nullopt : metadata_->stats;
}

Task<> UBlockFilterLists::setList(std::string id, bool isEnabled, NetworkTransparencyLog log) {
    if (!contains(mapped(visibleLists(), &List::id), id) || isListEnabled(id) == isEnabled)
        co_return;
    auto ids = *enabledLists_;
    if (isEnabled)
        ids.insert(id);
    else
        ids.erase(id);
    if (!services_.defaults.change(key("lists"), ids))
        co_return;
    enabledLists_.set(std::move(ids));

    co_await prepare();
    if (const auto turn = co_await turns_.lock(); storedActiveLists().size() == activeLists().size())
        co_return co_await rebuildFromRawFiles();
    co_await update(log, Refresh::due);
}

bool UBlockFilterLists::isCompiledFrom(const std::vector<List>& lists) const {
    const auto& compiled = metadata_->compiledFiles;
    return compiled && std::ranges::is_permutation(*compiled, mapped(lists, &List::file));
}

std::vector<UBlockFilterLists::List> UBlockFilterLists::storedActiveLists() const {
    return filtered(activeLists(), [&](const List& list) { return folder_.has(list); });
}

std::string UBlockFilterLists::key(std::string_view name) const {
    return fmt::format("{}.{}", family_.keyPrefix, name);
}

} // namespace Harnwick
