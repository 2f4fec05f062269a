#pragma once

#include "Platform/Async/Continuation.h"
#include "Platform/Web/WebView.h"

namespace Harnwick {

/// A view that is never shown, for reading one document of untrusted HTML. The document runs no scripts, loads
/// nothing that it refers to, cannot navigate and leaves nothing behind.
class OfflineWebView : WebViewDelegate {
public:
    OfflineWebView();

    /// Ends when the document is complete, or throws `LoadError`. Put a time limit on it.
    Task<> load(std::string html, URL baseURL = {});

    /// For running scripts in the document.
    WebView& view() { return view_; }

private:
    Task<NavigationDecision> decideNavigation(NavigationAction) override;
    void didFinishLoad() override;
    void didFailLoad(const LoadError&, const std::optional<URL>&) override;
    void didLoseWebProcess() override;

    bool hasNavigated_ = false;
    std::optional<Continuation<>> loaded_;
    WebView view_;
};

} // namespace Harnwick
