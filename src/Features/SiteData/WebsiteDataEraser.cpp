#include "Features/SiteData/WebsiteDataEraser.h"

#include "Platform/Async/Concurrent.h"

namespace Harnwick {

Task<> WebsiteDataEraser::eraseAll(WebsiteDataStore store) {
    store.sweepCacheAtNextStart();
    co_await store.removeAll();
}

Task<> WebsiteDataEraser::eraseAllBeforeQuitting(WebsiteDataStore store, Duration limit) {
    co_await withTimeout(limit, eraseAll(store));
}

} // namespace Harnwick
