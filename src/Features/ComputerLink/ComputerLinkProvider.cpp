#include "Features/ComputerLink/ComputerLinkProvider.h"

#include <thread>

namespace Harnwick {

ComputerLinkProvider::ComputerLinkProvider(ModelDescriptor model, ComputerLinkClient::Endpoint endpoint)
    : LLMProvider(std::move(model)), endpoint_(std::move(endpoint)) {}

GenerationStream ComputerLinkProvider::streamGenerate(GenerationRequest request) {
    Channel<GenerationEvent> events;
    auto stream = events.stream();
    // A thread of its own: the exchange waits on the network for as long as the host takes.
    std::thread([endpoint = endpoint_, generation = LinkMessages::Generate{descriptor().id, std::move(request)},
                 events] {
        ComputerLinkClient::generate(endpoint, generation, events, idleTimeout);
    }).detach();
    return stream;
}

} // namespace Harnwick
