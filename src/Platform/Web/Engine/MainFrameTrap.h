#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Web/Engine/Conversions.h"

#include <map>

namespace Harnwick {

/// Stops the main frame, and only the main frame, from loading an address.
///
/// When the engine asks about a navigation it does not say which frame navigates, but a content rule can be limited
/// to the top frame. So the navigation is allowed with such a rule in force: a sub-frame passes, while the main
/// frame's load fails before a request is made, and by failing shows that it was the main frame's.
///
/// Rules are compiled to files, where the address of a private tab must not appear, so a rule names only the
/// address's length. A later navigation to an address of the same length lifts it.
class MainFrameTrap {
public:
    explicit MainFrameTrap(WebKitUserContentManager* manager);

    Task<> set(URL, std::function<void()> whenCaught);
    void lift(const URL&);
    void liftAll();

    /// Lifts the trap for an address at which the main frame has stopped, and gives what was to happen then.
    /// Empty when there is none.
    std::function<void()> takeCatch(const URL&);

private:
    struct Trap {
        URL url;
        std::function<void()> whenCaught;
    };

    WebKitUserContentManager* manager_;
    const std::uint64_t serial_;
    /// By the length that their rule matches.
    std::multimap<std::size_t, Trap> traps_;
};

} // namespace Harnwick
