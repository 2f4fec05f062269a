#pragma once

#include "Platform/Base/Date.h"
#include "Platform/Base/Enumeration.h"

namespace Harnwick {

/// The sections of a history list, in their order.
enum class HistoryPeriod { today, yesterday, last7Days, last30Days, older };

constexpr auto casesOf(HistoryPeriod) {
    using enum HistoryPeriod;
    return std::to_array<Case<HistoryPeriod>>({
        {today, "today", "Today"},
        {yesterday, "yesterday", "Yesterday"},
        {last7Days, "last7Days", "Last 7 Days"},
        {last30Days, "last30Days", "Last 30 Days"},
        {older, "older", "Older"},
    });
}

/// The bounds of the periods as seen from one moment, by calendar days in the user's time zone.
class HistoryPeriods {
public:
    explicit HistoryPeriods(Date now = Date::now());

    /// A date after today counts as within the last 7 days.
    HistoryPeriod containing(Date date) const;

private:
    Date today_;
    Date tomorrow_;
    Date yesterday_;
    Date weekAgo_;
    Date monthAgo_;
};

} // namespace Harnwick
