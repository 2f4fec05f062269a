#include "Features/Lifecycle/PerformanceBudgetService.h"

#include <algorithm>

namespace Harnwick {

void PerformanceBudgetService::noteMemoryWarning() {
    isUnderMemoryPressure_ = true;
    pressureClear_ = Timer::once(pressureLasts, [this] { isUnderMemoryPressure_ = false; });
}

std::size_t PerformanceBudgetService::liveWebViewCap() const {
    return isUnderMemoryPressure_ ? PerformanceLimits::pressureLiveCap : PerformanceLimits::defaultLiveCap;
}

int PerformanceBudgetService::generationTokenLimit(int requested) const {
    const int most =
        isUnderMemoryPressure_ ? PerformanceLimits::pressureGenerationTokens : PerformanceLimits::maxGenerationTokens;
    return std::clamp(requested, 64, most);
}

} // namespace Harnwick
