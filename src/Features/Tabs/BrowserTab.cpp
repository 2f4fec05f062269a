#include "Features/Tabs/BrowserTab.h"

#include "Features/SearchEngines/VeltroseSearchURL.h"

namespace Harnwick {

bool BrowserTab::showsResults() const {
    return url.get() && VeltroseSearchURL::isSearch(*url.get());
}

std::string BrowserTab::host() const {
    return url.get() ? url.get()->host() : std::string();
}

void BrowserTab::invalidatePageContent() {
    ++navigationRevision;
    extractedContent.set(std::nullopt);
    selectedText.set(std::nullopt);
    containsPaymentFields.set(false);
    showsReader.set(false);
}

void BrowserTab::wake() {
    constexpr double negligibleOffset = 8;
    if (!isSleeping.get())
        return;
    isSleeping.set(false);
    needsScrollRestore = scrollOffset > negligibleOffset;
}

} // namespace Harnwick
