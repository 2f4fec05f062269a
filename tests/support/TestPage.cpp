#include "support/TestPage.h"

#include <gtk/gtk.h>

namespace Harnwick {

namespace {

WebViewConfiguration onDisplay(WebsiteDataStore store) {
    if (!gtk_init_check())
        throw std::runtime_error("There is no display. Run this test under scripts/sandbox.");
    return {.dataStore = std::move(store)};
}

} // namespace

TestPage::TestPage(WebsiteDataStore store) : view(onDisplay(std::move(store)), *this) {}

void TestPage::show(const std::string& html, const URL& address) {
    view.loadHTML(html, address);
    waitForLoad();
}

void TestPage::open(const URL& address) {
    view.load(address);
    waitForLoad();
}

JSON TestPage::run(std::string_view body) {
    return wait(view.callFunction(body, JSON::object(), ScriptWorld::page));
}

void TestPage::waitForLoad() {
    runUntil([this, before = commits] { return commits > before && !view.isLoading(); });
}

} // namespace Harnwick
