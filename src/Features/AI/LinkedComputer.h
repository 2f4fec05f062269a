#pragma once

#include "Features/AI/LLMProvider.h"

#include <memory>

namespace Harnwick {

/// What the engine asks of the user's paired computer, which a feature above it keeps.
class LinkedComputer {
public:
    /// Its chosen model, while linking is on and the computer is known to answer; null otherwise. Reads only
    /// observable state, and changes nothing.
    virtual std::shared_ptr<LLMProvider> activeProvider() const = 0;
    /// One entry in the network log, unless the request is private. Never throws.
    virtual void recordRequest(bool isPrivate) = 0;
    /// A request failed before its first answer: the computer may have gone, so look for it again. Returns at once.
    virtual void didNotAnswer() = 0;

protected:
    ~LinkedComputer() = default;
};

} // namespace Harnwick
