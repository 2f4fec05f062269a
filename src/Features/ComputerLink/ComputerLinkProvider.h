#pragma once

#include "Features/ComputerLink/ComputerLinkClient.h"

namespace Harnwick {

/// A model of the user's other computer, over the link. Each generation has a connection of its own, which dropping
/// its stream closes; that stops this generation only.
class ComputerLinkProvider : public LLMProvider {
public:
    /// The descriptor's location is `linkedMac`.
    ComputerLinkProvider(ModelDescriptor model, ComputerLinkClient::Endpoint endpoint);

    GenerationStream streamGenerate(GenerationRequest request) override;

    /// Of one wait for the host, within the engine's time-out.
    static constexpr Duration idleTimeout = 240s;

private:
    ComputerLinkClient::Endpoint endpoint_;
};

} // namespace Harnwick
