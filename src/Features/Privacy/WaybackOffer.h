#pragma once

#include "Features/Privacy/WaybackService.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Observable.h"

#include <functional>
#include <string>

namespace Harnwick {

class NetworkTransparencyLog;
class PrivacyStats;

/// The offer to look for a saved copy of one unavailable page. Destroy it when its banner ends: a lookup that is
/// under way then ends too, so that a late answer never replaces what the user has opened since.
class WaybackOffer {
public:
    struct Page {
        URL url;
        int status = 0;
        bool isPrivate = false;
    };

    enum class State { offered, checking, noCopy, unreachable };

    /// `open` shows the copy that was found, and may destroy the offer.
    WaybackOffer(Page page, NetworkTransparencyLog& networkLog, PrivacyStats& stats, std::function<void(URL)> open,
                 URL endpoint = WaybackService::availabilityEndpoint());

    /// These three are observable. The explanation is empty once a lookup has failed.
    State state() const { return state_.get(); }
    std::string headline() const;
    std::string explanation() const;

    /// Nothing is sent before this is called. Only the first call counts.
    void check();

private:
    Task<> lookUp();

    Page page_;
    NetworkTransparencyLog& networkLog_;
    PrivacyStats& stats_;
    std::function<void(URL)> open_;
    URL endpoint_;
    Observable<State> state_{State::offered};
    TaskScope tasks_;
};

} // namespace Harnwick
