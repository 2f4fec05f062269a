#pragma once

#include "Platform/Async/MainLoop.h"
#include "Platform/Base/Handle.h"

#include <list>

namespace Harnwick {

/// Checks watched pages and prices in the background while the program runs, and only then: on timers of the main
/// loop, with nothing left behind for the desktop or the system when it ends. One serves the process; each window
/// installs its handlers, and the newest window that still lives runs them.
///
/// The timers follow the monotonic clock, which stands still while the computer sleeps: a check due then comes later.
class BackgroundTaskSupport : Pinned {
public:
    static constexpr std::string_view refreshMonitors = "app.harnwick.ios.refresh-monitors";
    static constexpr std::string_view refreshPrices = "app.harnwick.ios.refresh-prices";
    static constexpr Duration monitorsInterval = 2700s;
    static constexpr Duration pricesDelay = 3600s;

    struct Handlers {
        /// Starts a check of the watched pages in the window's own tasks.
        std::function<void()> refreshMonitors;
        /// Records the price that the window shows, if it may.
        std::function<void()> refreshPrices;
        /// Whether an enabled watch exists, for the monitors to run again.
        std::function<bool()> hasEnabledWatch;
    };

    /// A timer that calls its action once after the delay, and never once its subscription is given up.
    using StartTimer = std::function<Subscription(Duration, std::function<void()>)>;

    explicit BackgroundTaskSupport(StartTimer startTimer = Timer::once) : startTimer_(std::move(startTimer)) {}

    /// The window's handlers, newest of all, for as long as the subscription is kept. When the last window's go,
    /// the timers go with them.
    [[nodiscard]] Subscription install(Handlers handlers);

    /// A monitors run 2700 s from now, in place of one that was due; it then runs every 2700 s while an enabled
    /// watch exists.
    void scheduleMonitors();
    /// The same, unless a run is due already: for a window that finds watches as it opens.
    void scheduleMonitorsIfIdle();
    /// One prices run 3600 s from now, in place of one that was due.
    void schedulePrices();

    bool isMonitorsRunDue() const { return static_cast<bool>(monitorsTimer_); }
    bool isPricesRunDue() const { return static_cast<bool>(pricesTimer_); }

private:
    void runMonitors();
    void runPrices();
    const Handlers* newest() const;

    StartTimer startTimer_;
    std::list<Handlers> handlers_;
    Subscription monitorsTimer_;
    Subscription pricesTimer_;
};

} // namespace Harnwick
