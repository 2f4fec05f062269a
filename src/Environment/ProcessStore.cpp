#include "Environment/ProcessStore.h"

#include "Core/Persistence/AppDirectories.h"
#include "Core/Utilities/HarnwickError.h"

namespace Harnwick {

std::shared_ptr<RecordStore> ProcessStore::container() {
    if (!container_)
        container_ = RecordStore::open();
    return container_;
}

void ProcessStore::resetContainer() {
    if (container_.use_count() > 1)
        throw HarnwickError::storage("Another window is using the local database. Close it, then try again.");
    container_.reset();
    AppDirectories::setStoreAside();
}

} // namespace Harnwick
