#include "Platform/Web/OfflineWebView.h"

namespace Harnwick {

OfflineWebView::OfflineWebView()
    : view_({.dataStore = WebsiteDataStore::offline(),
             .allowsPageScripts = false,
             .contentSecurityPolicy = "default-src 'none'; style-src 'unsafe-inline'"},
            *this) {}

Task<> OfflineWebView::load(std::string html, URL baseURL) {
    co_await suspend([&](const Continuation<>& loaded) {
        loaded_ = loaded;
        view_.loadHTML(html, baseURL);
    });
}

Task<NavigationDecision> OfflineWebView::decideNavigation(NavigationAction) {
    co_return std::exchange(hasNavigated_, true) ? NavigationDecision::cancel() : NavigationDecision::allow();
}

void OfflineWebView::didFinishLoad() {
    if (loaded_)
        loaded_->resume();
}

void OfflineWebView::didFailLoad(const LoadError& error, const std::optional<URL>&) {
    if (loaded_)
        loaded_->fail(error);
}

void OfflineWebView::didLoseWebProcess() {
    didFailLoad({LoadError::Kind::other, "The page stopped unexpectedly."}, std::nullopt);
}

} // namespace Harnwick
