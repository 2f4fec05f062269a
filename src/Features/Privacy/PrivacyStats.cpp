#include "Features/Privacy/PrivacyStats.h"

#include "Features/Privacy/SaturatingSum.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

namespace {

constexpr auto defaultsKey = "hwkx.privacyStats.v1";

PrivacyCounter counterFor(PrivacyNavigation::Rewrite rewrite) {
    using enum PrivacyNavigation::Rewrite;
    switch (rewrite) {
    case redirectUnwrapped: return PrivacyCounter::redirectsDebounced;
    case ampBypassed: return PrivacyCounter::ampPagesBypassed;
    case trackingStripped: return PrivacyCounter::trackingParametersStripped;
    case upgradedToHTTPS: break;
    }
    return PrivacyCounter::httpsUpgrades;
}

} // namespace

PrivacyStats::PrivacyStats(UserDefaults& defaults) : defaults_(defaults) {
    const JSON stored = defaults.value(defaultsKey);
    const auto isCount = [](const JSON& value) { return fromJSON<std::int64_t>(value).has_value(); };
    if (stored.is_object() && std::all_of(stored.begin(), stored.end(), isCount))
        totals_.set(stored.get<Totals>());
}

std::int64_t PrivacyStats::value(PrivacyCounter counter) const {
    const auto entry = totals_->find(rawValue(counter));
    return entry == totals_->end() ? 0 : entry->second;
}

void PrivacyStats::increment(PrivacyCounter counter, std::int64_t amount) {
    totals_.update([&](Totals& totals) {
        auto& total = totals[std::string(rawValue(counter))];
        total = saturatingSum(total, amount);
        defaults_.set(defaultsKey, totals);
    });
}

void PrivacyStats::count(const PrivacyNavigation::SanitizedURL& cleaned) {
    defaults_.batch([&] {
        for (const auto rewrite : cleaned.rewrites)
            increment(counterFor(rewrite));
    });
}

void PrivacyStats::reset() {
    totals_.set({});
    defaults_.remove(defaultsKey);
}

} // namespace Harnwick
