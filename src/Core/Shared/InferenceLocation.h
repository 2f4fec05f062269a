#pragma once

#include "Platform/Base/Enumeration.h"

namespace Harnwick {

/// Where an answer is produced. The titles are those of the chip beside it.
enum class InferenceLocation { onDevice, privateNetwork, cloud, demo, linkedMac };

constexpr auto casesOf(InferenceLocation) {
    using enum InferenceLocation;
    return std::to_array<Case<InferenceLocation>>({
        {onDevice, "onDevice", "LOCAL"},
        {privateNetwork, "privateNetwork", "PRIVATE NETWORK"},
        {cloud, "cloud", "CLOUD"},
        {demo, "demo", "DEMO"},
        {linkedMac, "linkedMac", "YOUR COMPUTER"},
    });
}

constexpr bool leavesDevice(InferenceLocation location) {
    return location != InferenceLocation::onDevice && location != InferenceLocation::demo;
}

/// What the location means for the user's data.
std::string_view explanationOf(InferenceLocation location);

} // namespace Harnwick
