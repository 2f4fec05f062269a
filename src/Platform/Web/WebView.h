#pragma once

#include "Platform/Base/Bytes.h"
#include "Platform/Base/Handle.h"
#include "Platform/JSON/JSONForward.h"
#include "Platform/Web/ContentRuleList.h"
#include "Platform/Web/UserScript.h"
#include "Platform/Web/WebViewDelegate.h"
#include "Platform/Web/WebsiteDataStore.h"

#include <stdexcept>

struct _GtkWidget;
struct _WebKitWebView;

namespace Harnwick {

class NavigationClient;
class WebView;

struct WebViewConfiguration {
    WebsiteDataStore dataStore;
    /// Without, pages lose their scripts while they are parsed; the browser's own still run.
    bool allowsPageScripts = true;
    bool blocksAutoplay = true;
    /// Holds for every page, besides the page's own.
    std::optional<std::string> contentSecurityPolicy;
    /// The page whose window this view is to be, as its delegate's `didRequestNewWindow` was asked. The two share
    /// a web process, and the new page's `window.opener` is that page. Needs that view's data store.
    const WebView* opener = nullptr;
};

/// What a script of ours threw in a page: its own message, without the engine's note of the address, line and column.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One page of the web engine and the widget that shows it. Needs a display.
///
/// Its tasks may outlive it, and then fail. Those that run scripts throw what the script threw as a `ScriptError`,
/// and give null for a value that JSON cannot hold.
class WebView : Pinned {
public:
    /// Takes a message from any frame, and returns the value with which that frame's promise is fulfilled.
    using MessageHandler = std::function<JSON(const JSON& body)>;

    WebView(const WebViewConfiguration&, WebViewDelegate&);
    /// Closes the page, also while the widget is still shown.
    ~WebView();

    _GtkWidget* widget() const;
    void focus();
    const WebsiteDataStore& dataStore() const;

    void load(const URL&);
    void loadHTML(const std::string& html, const URL& baseURL);
    void reload();
    void reloadFromOrigin();
    void stopLoading();
    void goBack();
    void goForward();
    void download(const URL&);

    /// That of the load in progress, if there is one.
    std::optional<URL> url() const;
    std::string title() const;
    bool isLoading() const;
    double estimatedProgress() const;
    bool canGoBack() const;
    bool canGoForward() const;
    /// The entries of the history up to and including the present one.
    std::size_t historyDepth() const;
    /// The address of the history's entry `offset` steps from the present one: -1 for the page before, 1 for the
    /// page after.
    std::optional<URL> historyURL(int offset) const;
    /// Takes the main frame back to the document that it showed before the present one, by its entry in the history
    /// where that is still there, else by loading its address. False when there was none.
    bool returnToPreviousDocument();
    /// The address of the document that the main frame showed before the present one.
    std::optional<URL> previousDocument() const;
    bool isPlayingAudio() const;
    bool isFullScreen() const;
    std::optional<Bytes> iconPNG() const;

    void setZoom(double factor);
    /// Whether a step of the history may bring a page back as it was left, without a request. Turned off, the pages
    /// kept so far go too, also those that other sites' processes keep, and every step loads its page anew.
    void setUsesBackForwardCache(bool);
    void setUserAgent(const std::string&);
    /// For the documents that are created from now on.
    void setUserScripts(std::vector<UserScript>);
    void setRuleLists(std::vector<ContentRuleList>);
    /// Scripts of that world reach it as `window.webkit.messageHandlers[name].postMessage(body)`. Those of the client
    /// world should send `hwkxPost(name, body)`, and ours in the page's world `{ sender: window.hwkxPageToken, body }`:
    /// so their messages reach the view whose page sent them, also in a window, whose page the engine runs with its
    /// opener's handlers.
    void addMessageHandler(const std::string& name, ScriptWorld, MessageHandler);

    /// What the browser runs next in the page acts for the user, as a press in the page would, so that the page may
    /// answer it with a window as it may a press. The engine runs each script as the user's act either way.
    void countUserInput();
    /// The value of a script's last statement, run in the main frame.
    Task<JSON> evaluate(std::string script, ScriptWorld = ScriptWorld::client);
    /// Runs the body of an asynchronous function whose parameters are the members of `arguments`.
    Task<JSON> callFunction(std::string_view body, const JSON& arguments, ScriptWorld = ScriptWorld::client);

    /// Selects the next match, ignoring case and wrapping round; false when there is none.
    Task<bool> find(std::string text, bool backwards);
    /// The visible area, scaled down to `maximumWidth`. `quality` runs from 0 to 1.
    Task<Bytes> snapshotJPEG(int maximumWidth, double quality);
    /// The same, or nothing while the view shows one colour only, as it does before it has drawn its page.
    Task<std::optional<Bytes>> previewJPEG(int maximumWidth, double quality);
    /// The visible area at its own pixel size, without loss, for reading its text.
    Task<Bytes> snapshotPNG();
    Task<Bytes> createPDF();
    void showPrintDialog(const std::string& jobName);

private:
    struct Parts;
    friend _WebKitWebView* engineViewOf(const WebView&);
    friend NavigationClient& navigationOf(WebView&);

    std::unique_ptr<Parts> parts_;
};

} // namespace Harnwick
