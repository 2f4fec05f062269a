#include "Core/Persistence/HistoryPeriod.h"

#include "Platform/Text/Calendar.h"

namespace Harnwick {

using Calendar::addingDays;
using Calendar::startOfDay;

HistoryPeriods::HistoryPeriods(Date now)
    : today_(startOfDay(now)),
      tomorrow_(startOfDay(addingDays(now, 1))),
      yesterday_(startOfDay(addingDays(now, -1))),
      weekAgo_(addingDays(now, -7)),
      monthAgo_(addingDays(now, -30)) {}

HistoryPeriod HistoryPeriods::containing(Date date) const {
    if (date >= yesterday_ && date < tomorrow_)
        return date >= today_ ? HistoryPeriod::today : HistoryPeriod::yesterday;
    if (date >= weekAgo_)
        return HistoryPeriod::last7Days;
    return date >= monthAgo_ ? HistoryPeriod::last30Days : HistoryPeriod::older;
}

} // namespace Harnwick
