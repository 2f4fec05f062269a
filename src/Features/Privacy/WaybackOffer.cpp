#include "Features/Privacy/WaybackOffer.h"

#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Platform/Text/Localization.h"

#include <fmt/format.h>

namespace Harnwick {

WaybackOffer::WaybackOffer(Page page, NetworkTransparencyLog& networkLog, PrivacyStats& stats,
                           std::function<void(URL)> open, URL endpoint)
    : page_(std::move(page)),
      networkLog_(networkLog),
      stats_(stats),
      open_(std::move(open)),
      endpoint_(std::move(endpoint)) {}

std::string WaybackOffer::headline() const {
    if (state() == State::noCopy)
        return tr("The Wayback Machine has no saved copy of this page.");
    if (state() == State::unreachable)
        return tr("Could not reach the Wayback Machine.");
    return tr("This page is unavailable (HTTP {}).", page_.status);
}

std::string WaybackOffer::explanation() const {
    if (state() == State::noCopy || state() == State::unreachable)
        return {};
    return tr("Check the Wayback Machine for a saved copy? This sends the page address to {}.", WaybackService::domain);
}

void WaybackOffer::check() {
    if (state() != State::offered)
        return;

    state_.set(State::checking);
    networkLog_.record({.destination = std::string(WaybackService::domain),
                        .reason = "Wayback Machine lookup (you tapped Check)",
                        .dataCategory = "page URL",
                        .isPrivate = page_.isPrivate});
    tasks_.spawn(lookUp());
}

Task<> WaybackOffer::lookUp() {
    std::optional<URL> copy;
    try {
        copy = co_await WaybackService::snapshotURL(page_.url, endpoint_);
    } catch (const std::exception&) {
        state_.set(State::unreachable);
        co_return;
    }
    if (!copy) {
        state_.set(State::noCopy);
        co_return;
    }

    stats_.increment(PrivacyCounter::waybackRecoveries);
    // Taken out first, because the call may destroy this offer.
    std::exchange(open_, {})(std::move(*copy));
}

} // namespace Harnwick
