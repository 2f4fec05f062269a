#include "Features/Research/BackgroundTaskSupport.h"

namespace Harnwick {

Subscription BackgroundTaskSupport::install(Handlers handlers) {
    const auto entry = handlers_.insert(handlers_.end(), std::move(handlers));
    return Subscription::endingWith([this, entry] {
        handlers_.erase(entry);
        if (handlers_.empty()) {
            monitorsTimer_ = {};
            pricesTimer_ = {};
        }
    });
}

void BackgroundTaskSupport::scheduleMonitors() {
    monitorsTimer_ = startTimer_(monitorsInterval, [this] { runMonitors(); });
}

void BackgroundTaskSupport::scheduleMonitorsIfIdle() {
    if (!monitorsTimer_)
        scheduleMonitors();
}

void BackgroundTaskSupport::schedulePrices() {
    pricesTimer_ = startTimer_(pricesDelay, [this] { runPrices(); });
}

const BackgroundTaskSupport::Handlers* BackgroundTaskSupport::newest() const {
    return handlers_.empty() ? nullptr : &handlers_.back();
}

void BackgroundTaskSupport::runMonitors() {
    // The timer that called is spent; the handler may arm a new one.
    auto spent = std::move(monitorsTimer_);
    const auto* handlers = newest();
    if (!handlers || !handlers->hasEnabledWatch())
        return;
    scheduleMonitors();
    handlers->refreshMonitors();
}

void BackgroundTaskSupport::runPrices() {
    auto spent = std::move(pricesTimer_);
    if (const auto* handlers = newest())
        handlers->refreshPrices();
}

} // namespace Harnwick
