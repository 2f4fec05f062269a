#include "Platform/JSON/JSON.h"
#include "Platform/Web/OfflineWebView.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <gtk/gtk.h>

namespace Harnwick {
namespace {

using testing::ElementsAre;

constexpr std::string_view html = "Content-Type: text/html\r\n";

void serve(const TestServer::Request& request, TestServer::Connection& connection) {
    if (request.target == "/redirect")
        connection.respond(302, "", "Location: /page?dirty\r\n");
    else if (request.target == "/framed")
        connection.respond(200, "<iframe src='/page?dirty'></iframe>", html);
    else
        connection.respond(200, "<title>Page</title><p>Some words", html);
}

/// Sends the main frame to "/clean" in place of any address with a query.
class WebViewTest : public testing::Test, public WebViewDelegate {
protected:
    void SetUp() override {
        if (!gtk_init_check())
            GTEST_SKIP() << "Needs a display.";
        view.emplace(WebViewConfiguration{.dataStore = WebsiteDataStore::ephemeral()}, *this);
    }

    Task<NavigationDecision> decideNavigation(NavigationAction action) override {
        if (!action.url.query())
            co_return NavigationDecision::allow();
        co_return NavigationDecision::divertMainFrame([this] { view->load(server.url("/clean")); });
    }
    void didFinishLoad() override { finished = view->url(); }
    void didFailLoad(const LoadError& error, const std::optional<URL>& url) override {
        ADD_FAILURE() << error.what() << " at " << url.value_or(URL()).string();
    }

    void waitForPage(std::string_view target) {
        runUntil([&] { return finished == server.url(target); }, 15s);
    }
    void open(std::string_view target) {
        view->load(server.url(target));
        waitForPage(target);
    }
    std::vector<std::string> requested() const {
        std::vector<std::string> targets;
        for (const auto& request : server.requests()) {
            if (request.target != "/favicon.ico")
                targets.push_back(request.target);
        }
        return targets;
    }

    /// Gives the page the window that it asks for while `givesWindows` holds.
    WebView* didRequestNewWindow(const NavigationAction& action) override {
        windowsAsked.push_back(action.url.string());
        if (!givesWindows)
            return nullptr;
        window.emplace(WebViewConfiguration{.dataStore = view->dataStore(), .opener = &*view}, windowDelegate);
        return &*window;
    }

    /// Sends the window to "/clean" in place of any address with a query.
    struct WindowDelegate : WebViewDelegate {
        explicit WindowDelegate(WebViewTest& test) : test(test) {}
        Task<NavigationDecision> decideNavigation(NavigationAction action) override {
            decided.push_back(action.url.string());
            if (!action.url.query())
                co_return NavigationDecision::allow();
            co_return NavigationDecision::divertMainFrame([this] { test.window->load(test.server.url("/clean")); });
        }
        void didFinishLoad() override { ++loads; }
        WebViewTest& test;
        std::vector<std::string> decided;
        int loads = 0;
    };

    TestServer server{serve};
    std::optional<URL> finished;
    std::optional<WebView> view;
    bool givesWindows = true;
    std::vector<std::string> windowsAsked;
    WindowDelegate windowDelegate{*this};
    std::optional<WebView> window;
};

TEST_F(WebViewTest, DivertsTheMainFrameBeforeARequestLeaves) {
    open("/page");
    wait(view->evaluate("location = '/page?dirty#part'"));
    waitForPage("/clean");
    EXPECT_THAT(requested(), ElementsAre("/page", "/clean"));
}

TEST_F(WebViewTest, DivertsTheMainFrameOnItsWayToAnotherSite) {
    open("/page");
    wait(view->callFunction("location = target;", {{"target", *server.url("/page?dirty").withHost("localhost")}}));
    waitForPage("/clean");
    EXPECT_THAT(requested(), ElementsAre("/page", "/clean"));
}

TEST_F(WebViewTest, DivertsTheMainFrameAfterARedirect) {
    view->load(server.url("/redirect"));
    waitForPage("/clean");
    EXPECT_THAT(requested(), ElementsAre("/redirect", "/clean"));
}

TEST_F(WebViewTest, ASubFrameCannotDivertItsTab) {
    open("/framed");
    EXPECT_THAT(requested(), ElementsAre("/framed", "/page?dirty"));
}

TEST_F(WebViewTest, OurScriptsAndHandlersAreHiddenFromThePage) {
    view->setUserScripts({{.source = "window.secret = 7"}});
    view->addMessageHandler("echo", ScriptWorld::client, [](const JSON& body) { return body; });
    open("/page");
    EXPECT_EQ(wait(view->callFunction("return webkit.messageHandlers.echo.postMessage([secret]);", JSON::object())),
              JSON::array({7}));
    EXPECT_EQ(wait(view->evaluate("window.secret ?? window.webkit?.messageHandlers.echo", ScriptWorld::page)), JSON());
    EXPECT_ANY_THROW(wait(view->evaluate("throw new Error('no')")));
}

TEST_F(WebViewTest, FindsTextInAnyCase) {
    open("/page");
    EXPECT_TRUE(wait(view->find("WORDS", false)));
    EXPECT_FALSE(wait(view->find("absent", false)));
}

TEST_F(WebViewTest, MakesAPDF) {
    open("/page");
    EXPECT_THAT(std::string(asStringView(wait(view->createPDF(), 15s))), testing::StartsWith("%PDF"));
}

TEST_F(WebViewTest, APageHoldsTheWindowThatItOpensAndTheWindowItsOpener) {
    open("/page");
    EXPECT_EQ(wait(view->evaluate("window.popup = open('/page#popup'); popup !== null", ScriptWorld::page)), true);
    runUntil([&] { return windowDelegate.loads > 0; }, 15s);
    EXPECT_THAT(windowsAsked, ElementsAre(server.url("/page#popup").string()));
    EXPECT_EQ(window->url(), server.url("/page#popup"));
    EXPECT_THAT(windowDelegate.decided, ElementsAre(server.url("/page#popup").string()));
    EXPECT_EQ(wait(window->evaluate("window.opener.document.title", ScriptWorld::page)), "Page");
    // The page reaches into its window too.
    EXPECT_EQ(wait(view->evaluate("popup.location.hash", ScriptWorld::page)), "#popup");
}

class WindowDiversionTest : public WebViewTest,
                            public testing::WithParamInterface<std::pair<std::string_view, std::vector<std::string>>> {
};

TEST_P(WindowDiversionTest, DivertsAWindowBeforeARequestLeaves) {
    const auto& [script, expected] = GetParam();
    open("/page");
    wait(view->evaluate(std::string(script), ScriptWorld::page));
    runUntil([&] { return window && window->url() == server.url("/clean") && !window->isLoading(); }, 15s);
    EXPECT_EQ(wait(window->evaluate("opener.location.pathname", ScriptWorld::page)), "/page");
    EXPECT_EQ(requested(), expected);
}

// Opened at the address, opened empty and then sent there by its opener, and sent there after a first page.
INSTANTIATE_TEST_SUITE_P(
    WebViewTest, WindowDiversionTest,
    testing::Values(std::pair{"open('/page?dirty')", std::vector<std::string>{"/page", "/clean"}},
                    std::pair{"open().location = '/page?dirty'", std::vector<std::string>{"/page", "/clean"}},
                    std::pair{"const w = open('/one'); w.onload = () => { w.location = '/one?dirty' }",
                              std::vector<std::string>{"/page", "/one", "/clean"}}));

TEST_F(WebViewTest, APageGetsNoWindowThatItsDelegateRefuses) {
    givesWindows = false;
    open("/page");
    EXPECT_EQ(wait(view->evaluate("open('/page?dirty') === null", ScriptWorld::page)), true);
    EXPECT_EQ(wait(view->evaluate("open() === null", ScriptWorld::page)), true);
    EXPECT_THAT(windowsAsked, ElementsAre(server.url("/page?dirty").string(), "about:blank"));
    EXPECT_THAT(requested(), ElementsAre("/page"));
}

TEST_F(WebViewTest, AnOfflineViewRunsAndLoadsNothing) {
    OfflineWebView offline;
    wait(offline.load("<title>Kept</title><script>document.title = 'Ran'</script><img src=/a><iframe src=/b></iframe>",
                      server.url()),
         15s);
    EXPECT_EQ(wait(offline.view().evaluate("document.title")), "Kept");
    EXPECT_THAT(requested(), ElementsAre());
}

} // namespace
} // namespace Harnwick
