#pragma once

#include "Features/ComputerLink/ComputerLinkHostController.h"
#include "Features/ComputerLink/ComputerLinkStore.h"

namespace Harnwick {

class ProcessStore;
class NetworkTransparencyLog;
struct AssistantServices;

/// One window's side of the link: its pairing with another computer, which its engine asks first, and its share in
/// serving this computer's models, which the process does once for all windows.
struct ComputerLinkServices : Pinned {
    ComputerLinkServices(ProcessStore& process, NetworkTransparencyLog& networkLog, AssistantServices& ai);
    ~ComputerLinkServices();

    ComputerLinkHostController& host;
    ComputerLinkStore store;

private:
    AssistantServices& ai_;
    Subscription serving_;
};

} // namespace Harnwick
