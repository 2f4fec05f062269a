#include "Features/SiteData/WebsiteDataEraser.h"

namespace Harnwick {

namespace {

using namespace std::chrono_literals;

constexpr auto lateCacheWrites = 3s;

} // namespace

Task<> WebsiteDataEraser::eraseAll(WebsiteDataStore store) {
    co_await store.removeAll();
    co_await sleepFor(lateCacheWrites);
    co_await store.removeAll();
}

} // namespace Harnwick
