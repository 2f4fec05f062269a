#include "Features/SiteData/WebsiteDataEraser.h"

namespace Harnwick {

Task<> WebsiteDataEraser::eraseAll(WebsiteDataStore store) {
    store.sweepCacheAtNextStart();
    co_await store.removeAll();
}

} // namespace Harnwick
