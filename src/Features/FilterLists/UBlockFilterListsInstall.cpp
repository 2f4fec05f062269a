// From texts to the rules that pages get, and back from the disk at the next start.

#include "Core/Utilities/AppLog.h"
#include "Features/FilterLists/CSSSelectorValidator.h"
#include "Features/FilterLists/UBlockFilterLists.h"
#include "Features/FilterRules/NetworkRuleConverter.h"
#include "Platform/Async/Background.h"
#include "Platform/Async/FreedMemory.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

/// Fewer generic selectors are not worth a rule list; the page runtime hides them.
constexpr std::size_t nativeGenericMinimum = 200;

using SharedRules = std::shared_ptr<const EncodedRules>;

/// Exceptions alone have nothing to cancel.
SharedRules encodedIfBlocking(const std::vector<ContentRule>& rules) {
    const bool blocks = std::ranges::count(rules, ContentRule::Action::block, &ContentRule::action) > 0;
    return blocks ? std::make_shared<EncodedRules>(rules) : std::make_shared<EncodedRules>();
}

Task<SharedRules> hidingRules(std::vector<std::string> selectors, std::vector<std::string> exemptHosts) {
    auto invalid = co_await CSSSelectorValidator::invalidSelectors(selectors);
    co_return co_await background([selectors = std::move(selectors), exemptHosts, invalid]() mutable -> SharedRules {
        std::erase_if(selectors, [&](const auto& selector) { return invalid.contains(selector); });
        return std::make_shared<EncodedRules>(NetworkRuleConverter::cosmeticRules(selectors, exemptHosts));
    });
}

std::optional<std::string> identifierOf(const std::optional<ContentRuleList>& list) {
    return list ? std::optional(list->identifier()) : std::nullopt;
}

} // namespace

UBlockFilterLists::PageFilters::PageFilters(CompactFilterIndex compiled)
    : index(std::move(compiled)), removeParams(index.removeParams()) {}

/// What can be made of the texts without the engine, on another thread.
struct UBlockFilterLists::Compiled {
    /// As it is stored. Pages get the compact form.
    FilterIndex index;
    std::shared_ptr<const PageFilters> pageFilters;
    SharedRules ads;
    SharedRules privacy;
    std::vector<std::string> genericSelectors;
    std::vector<std::string> genericHideOff;
    /// Without the identifiers of the rule lists.
    FilterListMetadata metadata;

    Compiled(const std::vector<List>& lists, const Material& material) {
        metadata.files = material.files;
        std::vector<FilterCompiler::Source> sources;
        for (const auto& list : lists) {
            const auto& text = *material.texts.at(list.file());
            sources.push_back({text, list.group});
            const auto state = metadata.files.insert({list.file(), {.fetchedAt = Date::now()}}).first;
            state->second.lines = UBlockFilterSource::lineCount(text);
        }
        auto result = FilterCompiler::compile(sources, nativeGenericMinimum);
        index = std::move(result.index);
        pageFilters = std::make_shared<PageFilters>(CompactFilterIndex(index));
        ads = encodedIfBlocking(result.networkRules);
        privacy = encodedIfBlocking(result.privacyRules);
        genericSelectors = std::move(result.genericSelectors);
        genericHideOff = std::move(result.genericHideOff);
        metadata.stats = result.stats;
        metadata.indexVersion = FilterIndex::formatVersion;
        metadata.compiledFiles = mapped(lists, &List::file);
    }
};

Task<> UBlockFilterLists::prepare() {
    if (!preparation_)
        preparation_.emplace(loadFromDisk());
    return preparation_->result();
}

Task<> UBlockFilterLists::loadFromDisk() {
    const auto turn = co_await turns_.lock();
    const auto lists = storedActiveLists();
    if (lists.empty())
        co_return;
    if (isCompiledFrom(lists)) {
        pageFilters_ = co_await background([folder = folder_] {
            auto index = folder.index();
            return index ? std::make_shared<const PageFilters>(std::move(*index)) : nullptr;
        });
        // Reading the lists freed many megabytes of small blocks, which nothing later needs that much again. Apart,
        // so that the first page need not wait for it.
        FreedMemory::releaseNow();
    }
    if (!pageFilters_)
        co_return co_await rebuildFromRawFiles();

    RuleLists found;
    bool isComplete = true;
    for (const auto& [identifier, list] :
         {std::pair(metadata_->adsListID, &found.ads), std::pair(metadata_->privacyListID, &found.privacy),
          std::pair(metadata_->cosmeticListID, &found.cosmetic)}) {
        if (!identifier)
            continue;
        *list = co_await services_.store.lookUp(*identifier);
        isComplete = isComplete && *list;
    }
    ruleLists_.set(std::move(found));
    // A new version of the engine may not read the lists of the old one.
    if (!isComplete)
        co_await rebuildFromRawFiles();
}

Task<> UBlockFilterLists::rebuildFromRawFiles() {
    const auto lists = activeLists();
    auto texts = co_await background([folder = folder_, lists] { return folder.texts(lists); });
    if (texts.empty()) {
        if (lists.empty() || pageFilters_)
            co_await clearCompiled();
    } else if (!co_await orNone(install({std::move(texts), metadata_->files}, 1))) {
        AppLog::privacy.failure("filterListRebuild");
    }
}

/// Nothing that pages or the next start can see changes until every step that can fail is done.
Task<UBlockFilterLists::Installed> UBlockFilterLists::install(Material material, std::int64_t minimumFilters) {
    const auto lists = filtered(family_.lists, [&](const List& list) { return material.texts.contains(list.file()); });
    auto compiled = co_await background([lists, material] { return Compiled(lists, material); });
    auto& metadata = compiled.metadata;
    auto& stats = *metadata.stats;
    if (stats.networkFilters + stats.cosmeticFilters + stats.scriptletFilters < minimumFilters)
        throw std::runtime_error("The lists hold too few filters.");

    const auto hiding = co_await hidingRules(std::move(compiled.genericSelectors), std::move(compiled.genericHideOff));
    auto& store = services_.store;
    const auto ads = co_await store.compileRobust(compiled.ads, family_.directoryName + ".ads");
    const auto privacy = co_await store.compileRobust(compiled.privacy, family_.directoryName + ".privacy");
    const auto cosmetic = co_await store.compileRobust(hiding, family_.directoryName + ".cosmetic");
    stats.skipped += ads.dropped + privacy.dropped + cosmetic.dropped;
    metadata.adsListID = identifierOf(ads.list);
    metadata.privacyListID = identifierOf(privacy.list);
    metadata.cosmeticListID = identifierOf(cosmetic.list);
    metadata.updatedAt = Date::now();

    co_await background([folder = folder_, texts = std::move(material.texts), index = std::move(compiled.index),
                         metadata] { folder.replace(texts, index, metadata); });
    co_await publish(metadata, compiled.pageFilters, {ads.list, privacy.list, cosmetic.list});
    AppLog::privacy.info(fmt::format("{} active: {} network rules, {} cosmetic, {} scriptlet filters", family_.label,
                                     stats.networkRules, stats.cosmeticFilters, stats.scriptletFilters));

    const bool isWhole = (ads.list || compiled.ads->empty()) && (privacy.list || compiled.privacy->empty());
    co_return isWhole ? Installed::whole : Installed::withoutNetworkRules;
}

Task<> UBlockFilterLists::clearCompiled() {
    auto metadata = *metadata_;
    metadata.ruleListID = metadata.adsListID = metadata.privacyListID = metadata.cosmeticListID = std::nullopt;
    metadata.compiledFiles.emplace();
    co_await publish(std::move(metadata), nullptr, {});
    co_await saveMetadata();
}

/// Puts the new state in force at one stroke, then disposes of the old.
Task<> UBlockFilterLists::publish(FilterListMetadata metadata, std::shared_ptr<const PageFilters> pageFilters,
                                  RuleLists ruleLists) {
    const auto undividedList = metadata_->ruleListID;
    std::vector inUse{metadata.adsListID.value_or(""), metadata.privacyListID.value_or(""),
                      metadata.cosmeticListID.value_or("")};
    auto previous = std::exchange(pageFilters_, std::move(pageFilters));
    metadata_.set(std::move(metadata));
    ruleLists_.set(std::move(ruleLists));
    changed.emit();

    // Freeing an index takes longer than a frame.
    WorkQueue::shared().post([previous = std::move(previous)]() mutable {
        previous.reset();
        FreedMemory::releaseNow();
    });
    if (undividedList)
        co_await services_.store.remove(*undividedList);
    co_await services_.store.removeAll(family_.directoryName + '.', std::move(inUse));
}

Task<> UBlockFilterLists::saveMetadata() {
    return background([folder = folder_, metadata = *metadata_] { folder.save(metadata); });
}

} // namespace Harnwick
