#pragma once

#include "Core/Persistence/Records.h"

namespace Harnwick {

class RecordStore;

/// What the browser itself has sent for its features, for the user to read. Pages' requests are not in it.
class NetworkTransparencyLog {
public:
    struct Request {
        /// A host, or a name with the host in parentheses.
        std::string destination;
        /// The feature's label.
        std::string reason;
        /// What was sent, such as "page URL".
        std::string dataCategory;
        bool initiatedByAI = false;
        bool isPrivate = false;
    };

    explicit NetworkTransparencyLog(RecordStore& store) : store_(store) {}

    /// Call it when the request is sent. A private request leaves no trace. Never throws.
    void record(Request request);

    /// The newest 200 entries, newest first; none when they cannot be read. Observable.
    std::vector<NetworkEvent> recent() const;

    /// Throws the store's error.
    void clear();

private:
    RecordStore& store_;
};

} // namespace Harnwick
