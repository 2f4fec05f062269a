#include "Features/Privacy/NetworkTransparencyLog.h"

#include "Core/Persistence/RecordStore.h"
#include "Core/Utilities/AppLog.h"

namespace Harnwick {

namespace {

constexpr std::size_t listedEntries = 200;

} // namespace

void NetworkTransparencyLog::record(Request request) {
    if (request.isPrivate)
        return;
    try {
        store_.table<NetworkEvent>().insert({.destination = std::move(request.destination),
                                             .reason = std::move(request.reason),
                                             .dataCategory = std::move(request.dataCategory),
                                             .initiatedByAI = request.initiatedByAI});
    } catch (const DatabaseError&) {
        AppLog::privacy.failure("networkLogRecord");
    }
}

std::vector<NetworkEvent> NetworkTransparencyLog::recent() const {
    try {
        return store_.table<NetworkEvent>().newestFirst(&NetworkEvent::createdAt).limit(listedEntries).all();
    } catch (const DatabaseError&) {
        return {};
    }
}

void NetworkTransparencyLog::clear() {
    store_.table<NetworkEvent>().removeAll();
}

} // namespace Harnwick
