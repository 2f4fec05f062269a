#include "Features/FilterRules/FilterCompiler.h"

#include "Features/FilterRules/FilterListParser.h"
#include "Features/FilterRules/NetworkRuleConverter.h"

namespace Harnwick::FilterCompiler {
namespace {

using SelectorKind = CosmeticFilter::Selector::Kind;

void file(FilterIndex::Entries& entries, const DomainList& domains, const FilterIndex::Value& value) {
    for (const auto& host : domains.includes)
        entries[host].push_back({value, domains.excludes});
}

void fileException(FilterIndex::Exceptions& exceptions, const DomainList& domains, const std::string& key) {
    if (domains.includes.empty())
        exceptions[""].push_back(key);
    for (const auto& host : domains.includes)
        exceptions[host].push_back(key);
}

std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

/// None when the pattern asks for more than a host.
std::optional<RemoveParamRule> removeParamRule(const NetworkFilter& filter) {
    auto host = filter.anchoredHost();
    if (!host && !filter.pattern.empty() && filter.pattern != "*")
        return std::nullopt;
    return RemoveParamRule{
        .param = *filter.removeParam,
        .host = std::move(host),
        .includes = joined(filter.domains.includes, filter.targetDomains.includes),
        .excludes = joined(filter.domains.excludes, filter.targetDomains.excludes),
    };
}

class Compilation {
public:
    void add(const Source& source) {
        const Overloaded visitor{
            [&](FilterListParser::Unsupported) { ++stats_.skipped; },
            [&](NetworkFilter&& filter) { add(std::move(filter), source.group); },
            [&](CosmeticFilter&& filter) { add(filter); },
            [&](ScriptletFilter&& filter) { add(filter); },
        };
        for (const auto line : FilterListParser::preprocess(source.text))
            std::visit(visitor, FilterListParser::classify(line));
    }

    Result finish(std::size_t nativeGenericMinimum) && {
        fileRemoveParams();
        Result result{.networkRules = convert(adsFilters_), .privacyRules = convert(privacyFilters_)};
        result.genericSelectors = takeNativeGenericSelectors(nativeGenericMinimum);
        result.genericHideOff = hostsWithoutGenericHiding();
        result.index = std::move(index_);
        result.stats = stats_;
        return result;
    }

private:
    void add(NetworkFilter filter, NetworkGroup group) {
        if (filter.removeParam) {
            removeParamFilters_.push_back(std::move(filter));
            return;
        }
        if (group == NetworkGroup::both)
            adsFilters_.push_back(filter);
        (group == NetworkGroup::ads ? adsFilters_ : privacyFilters_).push_back(std::move(filter));
    }

    void add(const CosmeticFilter& filter) {
        ++stats_.cosmeticFilters;
        const auto& [kind, text, declarations] = filter.selector;
        const auto value = kind == SelectorKind::style ? std::vector{text, declarations} : std::vector{text};
        if (filter.exception)
            fileException(index_.hideExceptions, filter.domains, FilterIndex::selectorKey(value));
        else if (!filter.domains.includes.empty())
            file(entriesFor(kind), filter.domains, value);
        else if (kind == SelectorKind::hide && genericSeen_.insert(text).second)
            index_.genericHide.push_back({value, filter.domains.excludes});
    }

    void add(const ScriptletFilter& filter) {
        ++stats_.scriptletFilters;
        if (!filter.exception)
            file(index_.scriptlets, filter.domains, filter.arguments);
        else if (!filter.arguments.empty() || !filter.domains.includes.empty())
            fileException(index_.scriptletExceptions, filter.domains, FilterIndex::scriptletKey(filter.arguments));
    }

    FilterIndex::Entries& entriesFor(SelectorKind kind) {
        return kind == SelectorKind::hide    ? index_.hide
               : kind == SelectorKind::style ? index_.styles
                                             : index_.procedural;
    }

    StringSet& hostsWith(NetworkFilter::PageException kind) {
        using enum NetworkFilter::PageException;
        return kind == genericHide   ? index_.noGenericHide
               : kind == elementHide ? index_.noSpecificHide
                                     : index_.allowlisted;
    }

    void fileRemoveParams() {
        const auto cancelled = NetworkFilter::cancelledIdentities(removeParamFilters_);
        std::set<RemoveParamRule> filed;
        for (const auto& filter : removeParamFilters_) {
            if (cancelled.contains(filter.identity))
                continue;
            const auto rule = removeParamRule(filter);
            ++(rule ? stats_.networkFilters : stats_.skipped);
            if (rule && filed.insert(*rule).second)
                index_.removeParams.push_back(*rule);
        }
    }

    std::vector<ContentRule> convert(const std::vector<NetworkFilter>& filters) {
        auto output = NetworkRuleConverter::convert(filters);
        for (const auto& [host, kind] : output.pageExceptions)
            hostsWith(kind).insert(host);
        stats_.networkFilters += output.converted;
        stats_.networkRules += std::ssize(output.rules);
        stats_.skipped += output.skipped;
        return std::move(output.rules);
    }

    std::vector<std::string> takeNativeGenericSelectors(std::size_t minimum) {
        StringSet excepted;
        for (const auto& [host, keys] : index_.hideExceptions)
            excepted.insert(keys.begin(), keys.end());

        std::vector<std::string> native;
        std::vector<FilterIndex::Entry> restricted;
        for (const auto& entry : index_.genericHide) {
            if (entry.excludes.empty() && !excepted.contains(entry.value.front()))
                native.push_back(entry.value.front());
            else
                restricted.push_back(entry);
        }
        if (native.size() < minimum)
            return {};
        index_.genericHide = std::move(restricted);
        return native;
    }

    std::vector<std::string> hostsWithoutGenericHiding() const {
        std::set<std::string> hosts;
        for (const auto* exempt : {&index_.noGenericHide, &index_.noSpecificHide, &index_.allowlisted})
            hosts.insert(exempt->begin(), exempt->end());
        return {hosts.begin(), hosts.end()};
    }

    FilterIndex index_;
    FilterStats stats_;
    StringSet genericSeen_;
    std::vector<NetworkFilter> adsFilters_;
    std::vector<NetworkFilter> privacyFilters_;
    std::vector<NetworkFilter> removeParamFilters_;
};

} // namespace

Result compile(const std::vector<Source>& sources, std::size_t nativeGenericMinimum) {
    Compilation compilation;
    for (const auto& source : sources)
        compilation.add(source);
    return std::move(compilation).finish(nativeGenericMinimum);
}

} // namespace Harnwick::FilterCompiler
