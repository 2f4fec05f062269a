#pragma once

#include "Core/Persistence/Records.h"

namespace Harnwick {

class RecordStore;

/// The instructions that were found hidden in pages given to the assistant. They share the agent's audit table.
class InjectionLogStore {
public:
    explicit InjectionLogStore(RecordStore& store) : store_(store) {}

    /// Stores the whole address, so it is not for private pages. Never throws.
    void record(const std::vector<std::string>& matches, const std::optional<URL>& url);

    /// Newest first. Observable; throws the store's error.
    std::vector<AgentAuditEvent> recent(std::size_t limit) const;

private:
    RecordStore& store_;
};

} // namespace Harnwick
