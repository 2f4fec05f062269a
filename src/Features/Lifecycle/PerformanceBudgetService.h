#pragma once

#include "Platform/Async/MainLoop.h"

namespace Harnwick {

namespace PerformanceLimits {
constexpr std::size_t defaultLiveCap = 6;
constexpr std::size_t pressureLiveCap = 2;
constexpr int maxGenerationTokens = 2048;
constexpr int pressureGenerationTokens = 384;
} // namespace PerformanceLimits

/// Remembers for a while that the system ran short of memory, and what a window should allow meanwhile.
class PerformanceBudgetService {
public:
    static constexpr Duration pressureLasts = 20s;

    /// The pressure lasts until `pressureLasts` after the latest warning.
    void noteMemoryWarning();
    bool isUnderMemoryPressure() const { return isUnderMemoryPressure_; }

    std::size_t liveWebViewCap() const;
    int generationTokenLimit(int requested) const;

private:
    bool isUnderMemoryPressure_ = false;
    Subscription pressureClear_;
};

} // namespace Harnwick
