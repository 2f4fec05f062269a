#pragma once

#include "Platform/Async/Background.h"

namespace Harnwick::LinkWorkers {

/// Threads for the link's short exchanges, which wait on the network and so stay off the shared queue.
inline WorkQueue& shared() {
    static WorkQueue queue(4);
    return queue;
}

} // namespace Harnwick::LinkWorkers
