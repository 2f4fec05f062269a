#pragma once

#include "Platform/Base/Date.h"

#include <optional>
#include <string>
#include <string_view>

/// Days and their names, in the user's time zone and locale unless said otherwise.
namespace Harnwick::Calendar {

Date startOfDay(Date);
/// The same time of day, whole calendar days later or earlier.
Date addingDays(Date, int days);

/// How hours are shown where a skeleton says "j": the locale's way, or the one that the desktop asks for.
enum class ClockFormat { locale, twelveHour, twentyFourHour };
/// For every thread from now on.
void setClockFormat(ClockFormat);

/// `fields` names what to show, as an ICU skeleton: "yMMMd" gives "Mar 5, 2026" and "jm" gives "4:30 PM", or "16:30"
/// with the 24-hour clock. The time and its "AM" or "PM" are kept together by a no-break space, the same in a label
/// and in a table.
std::string format(Date, std::string_view fields = "yMMMdjm");
/// Such as "5 minutes ago" or "yesterday".
std::string relative(Date, Date now = Date::now());

/// In UTC and whole seconds: "2026-03-05T16:30:00Z".
std::string iso8601(Date);
/// Reads that form, also with an offset such as "+01:00" in place of the "Z".
std::optional<Date> fromISO8601(std::string_view text);

/// The language of the user's locale, such as "en".
std::string languageCode();
/// The country of the user's locale, such as "GB", if it names one.
std::optional<std::string> regionCode();

} // namespace Harnwick::Calendar
