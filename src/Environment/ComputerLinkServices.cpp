#include "Environment/ComputerLinkServices.h"

#include "Environment/AssistantServices.h"
#include "Environment/ProcessStore.h"

namespace Harnwick {

ComputerLinkServices::ComputerLinkServices(ProcessStore& process, NetworkTransparencyLog& networkLog,
                                           AssistantServices& ai)
    : host(process.computerLinkHost),
      store({.settings = process.settings,
             .networkLog = networkLog,
             .defaults = process.defaults,
             .ownHostID = [&host = process.computerLinkHost] { return host.hostID(); }}),
      ai_(ai),
      serving_(host.attach(ai.llm, ai.modelManager)) {
    ai.llm.setComputerLink(&store);
    host.startIfEnabled();
}

ComputerLinkServices::~ComputerLinkServices() {
    ai_.llm.setComputerLink(nullptr);
}

} // namespace Harnwick
