#include "Platform/Text/Calendar.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/ICU.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/chrono.h>
#include <unicode/datefmt.h>
#include <unicode/reldatefmt.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>

namespace Harnwick::Calendar {
namespace {

std::atomic<ClockFormat> clockFormat = ClockFormat::locale;

std::time_t wholeSeconds(Date date) {
    // Dates come from files too; this keeps any of them within what the C library can take apart.
    constexpr double limit = 1e14;
    return static_cast<std::time_t>(std::fmin(std::fmax(std::floor(date.unixTime()), -limit), limit));
}

std::tm localFields(Date date) {
    tzset();
    const auto seconds = wholeSeconds(date);
    std::tm fields{};
    localtime_r(&seconds, &fields);
    return fields;
}

Date fromLocalFields(std::tm fields) {
    fields.tm_isdst = -1;
    return Date::fromUnixTime(static_cast<double>(std::mktime(&fields)));
}

} // namespace

Date startOfDay(Date date) {
    auto fields = localFields(date);
    fields.tm_hour = fields.tm_min = fields.tm_sec = 0;
    return fromLocalFields(fields);
}

Date addingDays(Date date, int days) {
    auto fields = localFields(date);
    fields.tm_mday += days;
    return fromLocalFields(fields) + Duration(date.unixTime() - std::floor(date.unixTime()));
}

void setClockFormat(ClockFormat format) {
    clockFormat.store(format);
}

std::string format(Date date, std::string_view fields) {
    thread_local StringMap<std::unique_ptr<icu::DateFormat>> formats;
    std::string skeleton(fields);
    if (const auto clock = clockFormat.load(); clock != ClockFormat::locale)
        std::ranges::replace(skeleton, 'j', clock == ClockFormat::twelveHour ? 'h' : 'H');
    auto& format = formats[skeleton];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::DateFormat::createInstanceForSkeleton(ICU::fromUTF8(skeleton), status));
        ICU::check(status);
    }
    icu::UnicodeString text;
    format->format(static_cast<double>(wholeSeconds(date)) * 1000, text);
    // Newer locale data puts a narrow no-break space before "AM", which some fonts draw as no space at all.
    text.findAndReplace(icu::UnicodeString(char16_t(0x202F)), icu::UnicodeString(char16_t(0x00A0)));
    return ICU::toUTF8(text);
}

std::string relative(Date date, Date now) {
    struct Unit {
        Duration length;
        URelativeDateTimeUnit name;
    };
    static constexpr Unit units[] = {{std::chrono::years(1), UDAT_REL_UNIT_YEAR},
                                     {std::chrono::months(1), UDAT_REL_UNIT_MONTH},
                                     {std::chrono::weeks(1), UDAT_REL_UNIT_WEEK},
                                     {24h, UDAT_REL_UNIT_DAY},
                                     {1h, UDAT_REL_UNIT_HOUR},
                                     {1min, UDAT_REL_UNIT_MINUTE},
                                     {1s, UDAT_REL_UNIT_SECOND}};
    const auto span = date - now;
    const auto* unit = std::find_if(std::begin(units), std::end(units) - 1,
                                    [&](const Unit& unit) { return std::chrono::abs(span) >= unit.length; });
    UErrorCode status = U_ZERO_ERROR;
    thread_local const icu::RelativeDateTimeFormatter formatter(status);
    icu::UnicodeString text;
    return ICU::toUTF8(formatter.format(std::trunc(span / unit->length), unit->name, text, status));
}

std::string iso8601(Date date) {
    return fmt::format("{:%FT%TZ}", fmt::gmtime(wholeSeconds(date)));
}

std::optional<Date> fromISO8601(std::string_view text) {
    static const Regex form(
        R"(\A(\d{4})-(\d\d)-(\d\d)T([01]\d|2[0-3]):([0-5]\d):([0-5]\d)(?:Z|([+-])(\d\d):?(\d\d))\z)");
    const auto match = Text::isASCII(text) ? form.firstMatch(text) : std::nullopt;
    if (!match)
        return std::nullopt;
    const auto number = [&](int group) { return static_cast<int>(Text::toInteger((*match)[group]).value_or(0)); };
    const auto day = std::chrono::year(number(1)) / number(2) / number(3);
    if (!day.ok())
        return std::nullopt;
    const auto offset = (number(8) * 1h + number(9) * 1min) * ((*match)[7] == "-" ? -1 : 1);
    const auto time = number(4) * 1h + number(5) * 1min + number(6) * 1s;
    return Date() + std::chrono::sys_days(day).time_since_epoch() + time - offset;
}

std::string languageCode() {
    const std::string language = icu::Locale::getDefault().getLanguage();
    return language.size() < 2 ? "en" : language;
}

std::optional<std::string> regionCode() {
    const std::string region = icu::Locale::getDefault().getCountry();
    return region.empty() ? std::nullopt : std::optional(region);
}

} // namespace Harnwick::Calendar
