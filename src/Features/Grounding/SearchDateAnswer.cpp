#include "Features/Grounding/SearchDateAnswer.h"

#include "Features/Grounding/Wording.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <set>

namespace Harnwick::SearchDateAnswer {

namespace {

namespace chrono = std::chrono;

const std::map<std::string, int> hoursFromUTC = {
    {"UTC", 0}, {"GMT", 0}, {"EDT", -4}, {"EST", -5}, {"PDT", -7}, {"PST", -8}, {"MDT", -6}, {"MST", -7},
};

struct StampPattern {
    // The groups after the date, which are the same in both patterns.
    enum Group { year = 3, hour, minute, meridiem, zone };

    Regex regex;
    std::size_t monthGroup;
    std::size_t dayGroup;
};

std::array<StampPattern, 2> stampPatterns() {
    const auto names = mapped(Wording::months, [](std::string_view name) {
        return fmt::format("{}(?:{})?", name.substr(0, 3), name.substr(3));
    });
    const auto month = fmt::format(R"(({})\.?)", Text::join(names, "|"));
    const std::string day = R"((\d{1,2})(?:st|nd|rd|th)?)";
    // A zone that an offset follows is not the zone that it names.
    const std::string time = R"((?:,?\s+(20\d{2}))?,?\s+(?:at\s+)?(\d{1,2}):(\d{2})\s*(a\.?m\.?|p\.?m\.?)?\s*)"
                             R"((UTC|GMT|EDT|EST|PDT|PST|MDT|MST)\b(?!\s*[+-]\s*\d))";
    const auto pattern = [&](std::string_view first, std::string_view second) {
        return Regex(fmt::format(R"(\b{}\s+{}{})", first, second, time), {.ignoreCase = true});
    };
    return {{{pattern(month, day), 1, 2}, {pattern(day, month), 2, 1}}};
}

std::optional<std::int64_t> onlyYear(std::string_view text) {
    static const Regex year(R"(\b20\d{2}\b)");
    std::set<std::string_view> years;
    for (const auto& match : year.allMatches(text))
        years.insert(match.text());
    return years.size() == 1 ? Text::toInteger(*years.begin()) : std::nullopt;
}

template <typename Predicate>
std::optional<unsigned> firstMonth(Predicate matches) {
    const auto found = std::ranges::find_if(Wording::months, matches);
    return found == Wording::months.end() ? std::nullopt : std::optional<unsigned>(found - Wording::months.begin() + 1);
}

std::optional<chrono::minutes> timeOfDay(const Regex::Match& match) {
    auto hour = Text::toInteger(match[StampPattern::hour]).value_or(24);
    const auto minute = Text::toInteger(match[StampPattern::minute]).value_or(60);
    if (hour >= 24 || minute >= 60)
        return std::nullopt;
    if (const auto meridiem = match[StampPattern::meridiem]; !meridiem.empty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (Text::startsWithIgnoringASCIICase(meridiem, "p") ? 12 : 0);
    }
    return chrono::hours(hour) + chrono::minutes(minute);
}

std::optional<Stamp> stampOf(const Regex::Match& match, const StampPattern& pattern,
                             std::optional<std::int64_t> impliedYear) {
    const auto year = match[StampPattern::year].empty() ? impliedYear : Text::toInteger(match[StampPattern::year]);
    const auto month =
        firstMonth([&](auto name) { return Text::startsWithIgnoringASCIICase(name, match[pattern.monthGroup]); });
    const auto day = Text::toInteger(match[pattern.dayGroup]);
    const auto time = timeOfDay(match);
    const auto zone = hoursFromUTC.find(Text::uppercased(match[StampPattern::zone]));
    if (!year || !month || !day || !time || zone == hoursFromUTC.end())
        return std::nullopt;

    const auto date = chrono::year(static_cast<int>(*year)) / chrono::month(*month) / static_cast<int>(*day);
    if (!date.ok())
        return std::nullopt;
    return Stamp{
        .instant = chrono::sys_days(date) + *time - chrono::hours(zone->second),
        .original = std::string(match.text()),
        .year = static_cast<int>(date.year()),
        .month = *month,
    };
}

/// The event that a search is about.
class Event {
public:
    explicit Event(std::string_view query) {
        const auto words = Wording::words(query);
        month_ = firstMonth([&](auto name) { return contains(words, name); });
        for (const auto& word : words) {
            if (const auto number = Text::toInteger(word); number >= 2000 && number <= 2099)
                years_.insert(static_cast<int>(*number));
        }
        if (Wording::containsAny(query, {"autumn", "fall", "september"}))
            titleTerms_ = {"autumn", "fall", "september"};
        else if (Wording::containsAny(query, {"spring", "march"}))
            titleTerms_ = {"spring", "march", "vernal"};
        else
            titleTerms_ = filtered(words, isTelling);
    }

    std::vector<Stamp> stampsIn(const PageSearchResult& row) const {
        const auto title = Text::lowercased(row.title);
        if (std::ranges::none_of(titleTerms_, [&](const auto& term) { return Text::contains(title, term); }))
            return {};
        auto found = stamps(row.snippet, row.title);
        if (!month_ && tellOfSeveralEvents(found))
            return {};
        return filtered(std::move(found), [&](const Stamp& stamp) {
            return (!month_ || stamp.month == month_) && (years_.empty() || years_.contains(stamp.year));
        });
    }

private:
    static bool isTelling(const std::string& word) {
        static constexpr std::array<std::string_view, 14> stopWords = {
            "when", "what",  "the", "for", "and",      "date",     "dates",
            "time", "times", "utc", "gmt", "timezone", "schedule", "start",
        };
        return Text::count(word) >= 3 && !Text::toInteger(word) && !contains(stopWords, word);
    }

    static bool tellOfSeveralEvents(const std::vector<Stamp>& stamps) {
        const auto differ = [&](auto field) {
            return std::ranges::adjacent_find(stamps, std::not_equal_to(), field) != stamps.end();
        };
        return differ(&Stamp::month) && differ(&Stamp::instant);
    }

    std::vector<std::string> titleTerms_;
    std::optional<unsigned> month_;
    std::set<int> years_;
};

bool asksWhen(std::string_view request) {
    const auto lowercase = Text::lowercased(request);
    return Text::contains(lowercase, "when") ||
           (Text::contains(lowercase, "date") && Text::contains(lowercase, "time"));
}

std::string inUTC(Instant instant) {
    const auto midnight = chrono::floor<chrono::days>(instant);
    const chrono::year_month_day date(midnight);
    const chrono::hh_mm_ss time(instant - midnight);
    return fmt::format("{}-{:02}-{:02} {:02}:{:02} UTC", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), time.hours().count(),
                       time.minutes().count());
}

} // namespace

std::vector<Stamp> stamps(std::string_view snippet, std::string_view title) {
    static const auto patterns = stampPatterns();
    const auto impliedYear = onlyYear(Text::join({snippet, title}, " "));
    std::vector<Stamp> found;
    for (const auto& pattern : patterns) {
        for (const auto& match : pattern.regex.allMatches(snippet)) {
            if (auto stamp = stampOf(match, pattern, impliedYear))
                found.push_back(std::move(*stamp));
        }
    }
    return found;
}

std::optional<GroundedSearchAnswer::Answer> answer(std::string_view request, const PageContent& page) {
    if (!page.isSearchResults() || !asksWhen(request))
        return std::nullopt;

    const Event event(Text::lowercased(page.url.queryValue("q").value_or("")));
    std::map<Instant, std::vector<std::pair<const PageSearchResult*, std::string>>> mentions;
    for (const auto& row : page.resultRows()) {
        for (auto& stamp : event.stampsIn(row))
            mentions[stamp.instant].emplace_back(&row, std::move(stamp.original));
    }
    if (mentions.empty())
        return std::nullopt;

    GroundedSearchAnswer::Answer result;
    for (const auto& [instant, rows] : mentions) {
        result.text += inUTC(instant) + "\n\n";
        for (const auto& [row, original] : rows) {
            result.text += Wording::withoutLinks(fmt::format("- {} — {}: {}\n", row->source, row->title, original));
            result.urls.push_back(row->url);
        }
        result.text += "\n";
    }
    result.text +=
        mentions.size() == 1
            ? tr("These explicit timestamps refer to the same instant; different local calendar dates are not "
                 "a disagreement.")
            : tr("The snippets report different instants after UTC conversion. For the same event, that is a "
                 "source discrepancy, not merely a difference in time zones; distinct events must stay separate.");
    result.text += " " + tr("Only explicit, unambiguous timestamps for the requested event are included; full "
                            "articles have not been verified.");
    return result;
}

} // namespace Harnwick::SearchDateAnswer
