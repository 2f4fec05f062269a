#include "Features/AIModels/DeviceCapabilities.h"

#include "Features/AIModels/ModelCatalog.h"

#include <fmt/format.h>

#include <cmath>

namespace Harnwick {
namespace {

constexpr std::int64_t workingReserve = 800'000'000;
constexpr std::int64_t weightsReserve = 400'000'000;

} // namespace

DeviceCapabilities DeviceCapabilities::memory() {
    return {.physicalMemoryBytes = static_cast<std::int64_t>(Device::physicalMemory())};
}

DeviceCapabilities DeviceCapabilities::current() {
    return {memory().physicalMemoryBytes, Device::processorCount(), Device::thermalState(), Device::isInLowPowerMode()};
}

bool DeviceCapabilities::canFit(std::int64_t estimatedRAMBytes) const {
    return estimatedRAMBytes >= 0 && estimatedRAMBytes < availableMemoryBytes() - workingReserve;
}

bool DeviceCapabilities::canFitWeights(std::int64_t fileSizeBytes) const {
    return fileSizeBytes >= 0 && fileSizeBytes < availableMemoryBytes() - weightsReserve &&
           fileSizeBytes <= physicalMemoryBytes * weightsBudgetPercent / 100;
}

bool DeviceCapabilities::canRun(const CatalogModel& model) const {
    return canFit(model.estimatedRAMBytes) && canFitWeights(model.fileSizeBytes);
}

bool DeviceCapabilities::canOffer(const CatalogModel& model) const {
    return physicalMemoryBytes >= model.minimumPhysicalMemoryBytes;
}

std::string DeviceCapabilities::recommendedDeviceLabel() const {
    return fmt::format("Computer with {} GB memory", std::llround(physicalMemoryBytes / double{1 << 30}));
}

bool DeviceCapabilities::isConstrained() const {
    return isHot() || availableMemoryBytes() < 400'000'000;
}

int DeviceCapabilities::generationThreadCount() const {
    if (thermalState == Device::ThermalState::critical)
        return 1;
    if (isHot() || isLowPowerMode)
        return std::clamp(processorCount, 1, 2);
    return std::clamp(processorCount - 1, 1, 4);
}

int DeviceCapabilities::contextWindow(std::int64_t estimatedRAMBytes) const {
    if (isConstrained())
        return 2048;
    const auto headroom = physicalMemoryBytes - estimatedRAMBytes;
    if (headroom >= 16'000'000'000)
        return 16384;
    return headroom >= 8'000'000'000 ? 8192 : 4096;
}

} // namespace Harnwick
