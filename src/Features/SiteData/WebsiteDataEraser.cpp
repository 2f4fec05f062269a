#include "Features/SiteData/WebsiteDataEraser.h"

#include "Platform/Async/Concurrent.h"

namespace Harnwick {

Task<> WebsiteDataEraser::eraseAll(WebsiteDataStore store) {
    store.sweepCacheAtNextStart();
    co_await store.removeAll();
}

Task<> WebsiteDataEraser::eraseAllBeforeQuitting(WebsiteDataStore store, Duration limit) {
    store.eraseDataAtNextStart();
    co_await withTimeout(limit, eraseAll(store));
    store.keepDataAtNextStart();
}

} // namespace Harnwick
