#pragma once

#include <chrono>
#include <compare>

namespace Harnwick {

using namespace std::chrono_literals;

/// A span of time in seconds; any `std::chrono` duration converts to it.
using Duration = std::chrono::duration<double>;

/// An instant on the wall clock, finer than a second. `Calendar` relates it to days and names.
class Date {
public:
    constexpr Date() = default;

    static Date now() { return Date(Duration(std::chrono::system_clock::now().time_since_epoch()).count()); }
    static constexpr Date fromUnixTime(double seconds) { return Date(seconds); }
    /// From seconds since the start of 2001, as dates stand in our JSON files.
    static constexpr Date fromReferenceTime(double seconds) { return Date(seconds + referenceEpoch); }
    static constexpr Date distantPast() { return Date(-62'135'596'800); }

    constexpr double unixTime() const { return seconds_; }
    constexpr double referenceTime() const { return seconds_ - referenceEpoch; }

    constexpr Date operator+(Duration span) const { return Date(seconds_ + span.count()); }
    constexpr Date operator-(Duration span) const { return Date(seconds_ - span.count()); }
    constexpr Duration operator-(Date earlier) const { return Duration(seconds_ - earlier.seconds_); }
    constexpr auto operator<=>(const Date&) const = default;

private:
    static constexpr double referenceEpoch = 978'307'200;

    constexpr explicit Date(double seconds) : seconds_(seconds) {}

    double seconds_ = 0;
};

} // namespace Harnwick
