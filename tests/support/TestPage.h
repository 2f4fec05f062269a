#pragma once

#include "Platform/JSON/JSON.h"
#include "Platform/Web/WebView.h"
#include "support/TestSupport.h"

namespace Harnwick {

/// A page in the real web engine, for testing page scripts. Needs a display.
class TestPage : WebViewDelegate {
public:
    explicit TestPage(WebsiteDataStore store = WebsiteDataStore::ephemeral());

    // These return when the page has loaded.
    void show(const std::string& html, const URL& address = URL("https://page.example/"));
    void open(const URL& address);

    /// Runs the body of an asynchronous function in the page's own world.
    JSON run(std::string_view body);

    /// How many documents the main frame has had.
    std::size_t commits = 0;
    WebView view;

private:
    void didCommitLoad() override { ++commits; }
    void waitForLoad();
};

} // namespace Harnwick
