#pragma once

#include "Features/ComputerLink/LinkMessages.h"
#include "Platform/Async/Channel.h"
#include "Platform/TLS/TLS.h"

/// The client's side of the link's exchanges. Each call blocks: run it off the main thread.
namespace Harnwick::ComputerLinkClient {

struct Endpoint {
    std::string address;
    int port = 0;
    TLS::PreSharedKey key;
};

/// Throws `TLS::Error`, or `std::runtime_error` for an answer that is not the host's.
LinkMessages::Health health(const Endpoint&, Duration timeout, const std::stop_token& stop = {});
std::vector<ModelDescriptor> models(const Endpoint&, Duration timeout, const std::stop_token& stop = {});

/// Sends one generation and passes its events on, then finishes `events`; a failure finishes it with a
/// `HarnwickError` whose text is for the user. When the reader of `events` goes, the connection is closed, which
/// stops the host. `idleTimeout` bounds each wait for the host.
void generate(const Endpoint&, const LinkMessages::Generate&, const Channel<GenerationEvent>& events,
              Duration idleTimeout);

} // namespace Harnwick::ComputerLinkClient
