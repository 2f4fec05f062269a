#pragma once

#include "Platform/Device/Device.h"

namespace Harnwick {

struct CatalogModel;

/// What a computer can give a model, in the state in which it was when this was read.
struct DeviceCapabilities {
    static constexpr std::int64_t weightsBudgetPercent = 70;

    std::int64_t physicalMemoryBytes = 0;
    int processorCount = 1;
    Device::ThermalState thermalState = Device::ThermalState::nominal;
    bool isLowPowerMode = false;

    /// Memory only, which is all that the questions of fit need.
    static DeviceCapabilities memory();
    static DeviceCapabilities current();

    /// The share of the memory that a model may count on.
    std::int64_t availableMemoryBytes() const { return physicalMemoryBytes / 4 * 3; }
    bool canFit(std::int64_t estimatedRAMBytes) const;
    bool canFitWeights(std::int64_t fileSizeBytes) const;
    bool canRun(const CatalogModel&) const;
    bool canOffer(const CatalogModel&) const;
    std::string recommendedDeviceLabel() const;

    bool isHot() const { return thermalState >= Device::ThermalState::serious; }
    /// Hot, or with very little memory: prompts and answers are kept short.
    bool isConstrained() const;
    int generationThreadCount() const;
    /// In tokens.
    int contextWindow(std::int64_t estimatedRAMBytes) const;
};

} // namespace Harnwick
