#pragma once

#include "Platform/Base/Subscription.h"

#include <functional>
#include <vector>

namespace Harnwick {

/// An event with any number of listeners, who hear of each occurrence at once. Main thread only.
template <typename... Arguments>
class Signal {
public:
    using Listener = std::function<void(const Arguments&...)>;

    Subscription connect(Listener listener) {
        std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
        const auto shared = std::make_shared<Listener>(std::move(listener));
        listeners_.push_back(shared);
        return Subscription(shared);
    }

    void emit(const Arguments&... arguments) const {
        // A listener may connect or disconnect others, or destroy the signal.
        for (const auto& weak : std::vector(listeners_)) {
            if (const auto listener = weak.lock())
                (*listener)(arguments...);
        }
    }

private:
    std::vector<std::weak_ptr<Listener>> listeners_;
};

} // namespace Harnwick
