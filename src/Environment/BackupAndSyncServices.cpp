#include "Environment/BackupAndSyncServices.h"

namespace Harnwick {

BackupAndSyncServices::BackupAndSyncServices(Stores stores)
    : lock(stores.settings),
      sync(stores.store, stores.bookmarks, stores.notes, stores.defaults),
      backup(stores.store, stores.bookmarks, stores.notes, stores.conversations, stores.settings),
      transfer(stores.store, stores.notes, stores.bookmarks, stores.conversations, stores.research),
      spotlight(stores.bookmarks) {}

} // namespace Harnwick
