#include "Features/FilterRules/FilterIndex.h"

#include "Features/FilterRules/DomainList.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

using Value = FilterIndex::Value;

/// One host's view of an index.
class HostLookup {
public:
    explicit HostLookup(std::string_view host) : host_(host), keys_(DomainList::keys(host)) {}

    bool isIn(const StringSet& hosts) const {
        return std::ranges::any_of(keys_, [&](const auto& key) { return hosts.contains(key); });
    }

    bool isFor(const FilterIndex::Entry& entry) const {
        return !entry.value.empty() && !DomainList::matchesAny(entry.excludes, host_);
    }

    StringSet cancelledBy(const FilterIndex::Exceptions& exceptions) const {
        StringSet cancelled;
        if (const auto everywhere = exceptions.find(""); everywhere != exceptions.end())
            cancelled.insert(everywhere->second.begin(), everywhere->second.end());
        cancelled.erase(""); // Only a host's own exception can cancel everything.
        forEach(exceptions, [&](const std::string& key) { cancelled.insert(key); });
        return cancelled;
    }

    /// The values whose keys are not in `spent`, which they join: each filter is delivered once.
    std::vector<Value> take(const FilterIndex::Entries& entries, std::string (*keyOf)(const Value&),
                            StringSet& spent) const {
        std::vector<Value> values;
        forEach(entries, [&](const FilterIndex::Entry& entry) {
            if (isFor(entry) && spent.insert(keyOf(entry.value)).second)
                values.push_back(entry.value);
        });
        return values;
    }

private:
    void forEach(const auto& table, auto visit) const {
        for (const auto& key : keys_) {
            if (const auto filed = table.find(key); filed != table.end())
                std::ranges::for_each(filed->second, visit);
        }
    }

    std::string_view host_;
    std::vector<std::string> keys_;
};

void addCosmeticFilters(PageFilterBundle& bundle, const FilterIndex& index, const HostLookup& host) {
    auto spent = host.cancelledBy(index.hideExceptions);
    if (!host.isIn(index.noGenericHide)) {
        for (const auto& entry : index.genericHide) {
            if (host.isFor(entry) && !spent.contains(entry.value.front()))
                bundle.generic.push_back(entry.value.front());
        }
    }
    const auto take = [&](const auto& entries) { return host.take(entries, FilterIndex::selectorKey, spent); };
    const auto selectorOf = [](const Value& value) { return value.front(); };
    bundle.hide = mapped(take(index.hide), selectorOf);
    bundle.styles = filtered(take(index.styles), [](const Value& value) { return value.size() == 2; });
    bundle.procedural = mapped(take(index.procedural), selectorOf);
}

} // namespace

PageFilterBundle FilterIndex::bundle(std::string_view hostName) const {
    const auto name = Text::lowercased(hostName);
    const HostLookup host(name);
    PageFilterBundle bundle{.host = name};
    if (name.empty() || host.isIn(allowlisted))
        return bundle;
    if (!host.isIn(noSpecificHide))
        addCosmeticFilters(bundle, *this, host);
    if (auto spent = host.cancelledBy(scriptletExceptions); !spent.contains(""))
        bundle.scriptlets = host.take(scriptlets, scriptletKey, spent);
    return bundle;
}

std::string FilterIndex::selectorKey(const Value& value) {
    if (value.size() == 2)
        return value[0] + ":style(" + value[1] + ')';
    return value.empty() ? "" : value.front();
}

std::string FilterIndex::scriptletKey(const Value& value) {
    return Text::join(value, "\x1F");
}

} // namespace Harnwick
