#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Web/Engine/Conversions.h"

#include <vector>

namespace Harnwick {

/// Stops the main frame, and only the main frame, from loading an address.
///
/// When the engine asks about a navigation it does not say which frame navigates, but a content rule can be limited
/// to the top frame. So the navigation is allowed with such a rule in force: a sub-frame passes, while the main
/// frame's load fails before a request is made, and by failing shows that it was the main frame's.
///
/// Each stop has a rule of its own that names its whole address, so no other navigation, of any frame, can lift it:
/// it ends when the main frame is caught at that address, when the address itself is let through, or once the main
/// frame has shown a page that it began to load after the stop. The rules are compiled in a folder in memory and
/// removed from it at once, so no address reaches the disk.
class MainFrameTrap {
public:
    explicit MainFrameTrap(WebKitUserContentManager* manager);

    /// False when the page has so many stops waiting that this one is refused instead, in every frame.
    Task<bool> set(URL, std::function<void(const URL&)> whenCaught);
    /// The address is let through now, so what stopped it before has nothing left to stop.
    void lift(const URL&);
    /// The main frame begins a load, and then shows it: the stops set before that load began were not of its load,
    /// which would have ended them, nor of any after it.
    void noteLoadStarted() { startedAfter_ = lastSerial_; }
    void noteCommitted();

    /// Ends the oldest stop for an address at which the main frame has stopped, and gives what was to happen then.
    /// Empty when there is none.
    std::function<void(const URL&)> takeCatch(const URL&);

private:
    struct Trap {
        std::uint64_t serial;
        std::string identifier;
        URL url;
        std::function<void(const URL&)> whenCaught;
    };

    void remove(std::vector<Trap>::iterator);

    WebKitUserContentManager* manager_;
    const std::uint64_t view_;
    std::uint64_t lastIdentifier_ = 0;
    std::uint64_t lastSerial_ = 0;
    std::uint64_t startedAfter_ = 0;
    std::vector<Trap> traps_;
};

} // namespace Harnwick
