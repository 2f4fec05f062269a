#pragma once

#include "Platform/Observation/Observable.h"
#include "Platform/URL/URL.h"

#include <optional>
#include <string>
#include <vector>

namespace Harnwick {

class RecordStore;

/// Once a page given to the assistant held instructions, the agent's acting tools stay refused until the user
/// resumes them on the Agent screen or closes the window.
class AdvancedInjectionDefense {
public:
    explicit AdvancedInjectionDefense(RecordStore& store) : store_(store) {}

    Observable<bool> isFrozen;

    /// Freezes first, so that a failed write cannot leave the agent acting; a private page is not written down.
    void recordBlocked(const std::vector<std::string>& matches, const std::optional<URL>& url, bool isPrivate);
    void resume() { isFrozen.set(false); }

private:
    RecordStore& store_;
};

} // namespace Harnwick
