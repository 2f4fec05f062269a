#pragma once

#include <array>

namespace Harnwick {

/// What the local store's schema is now, checked against the plans for it. Nothing is migrated or written.
struct SchemaMigrationService {
    using Version = std::array<int, 3>;

    /// As many as the store's versions, with no minor or patch steps.
    Version currentVersion() const;
    /// Throws `HarnwickError::storage` when the current schema is older than 2.0.0.
    void migrateToV2() const;
    bool includesShareInbox() const;
};

} // namespace Harnwick
