#include "Platform/Web/WebView.h"

#include "Platform/GLib/GAsync.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Web/Engine/EngineView.h"
#include "Platform/Web/Engine/InterfaceClient.h"
#include "Platform/Web/Engine/NavigationClient.h"
#include "Platform/Web/Engine/PageFocus.h"
#include "Platform/Web/Engine/PageRendering.h"
#include "Platform/Web/Engine/UserContent.h"

#include <fmt/format.h>

#include <cstdlib>

namespace Harnwick {

namespace {

using EngineView = GRef<WebKitWebView>;

/// Set only by the tests of the real program, whose desktop has no camera or microphone: the engine refuses a
/// device that is not there before it asks.
bool usesMockCaptureDevices() {
    const char* value = std::getenv("HWKX_TEST_MOCK_CAPTURE_DEVICES");
    return value && std::string_view(value) == "1";
}

GRef<WebKitSettings> createSettings(const WebViewConfiguration& configuration) {
    auto settings = adopt(webkit_settings_new());
    webkit_settings_set_enable_javascript_markup(settings.get(), configuration.allowsPageScripts);
    // Otherwise the engine drops pop-ups silently, and the delegate could neither allow nor report them.
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), true);
    webkit_settings_set_enable_media_stream(settings.get(), true);
    webkit_settings_set_enable_mock_capture_devices(settings.get(), usesMockCaptureDevices());
    return settings;
}

/// For swiping, the engine takes a picture of each page that is left, and crashes when the view has no window.
void allowSwipingWhileInWindow(WebKitWebView* view) {
    const bool isInWindow = gtk_widget_get_root(GTK_WIDGET(view)) != nullptr;
    webkit_settings_set_enable_back_forward_navigation_gestures(webkit_web_view_get_settings(view), isInWindow);
}

EngineView createView(const WebViewConfiguration& configuration, WebKitUserContentManager* userContent) {
    auto* session = configuration.dataStore.session();
    auto* opener = configuration.opener ? engineViewOf(*configuration.opener) : nullptr;
    if (opener && webkit_web_view_get_network_session(opener) != session) {
        g_critical("A page's window must keep what sites store where the page does.");
        opener = nullptr;
    }
    webkit_website_data_manager_set_favicons_enabled(webkit_network_session_get_website_data_manager(session), true);

    const auto autoplay = configuration.blocksAutoplay ? WEBKIT_AUTOPLAY_DENY : WEBKIT_AUTOPLAY_ALLOW;
    const auto policies = adopt(webkit_website_policies_new_with_policies("autoplay", autoplay, nullptr));
    const auto& securityPolicy = configuration.contentSecurityPolicy;
    // clang-format off
    // A window has the session of its opener, which the engine refuses to be told. Its page also runs with the
    // user content manager of its opener's, whatever the view is given; so it is given that one, where each view's
    // scripts run in its own page only.
    EngineView view(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW,
        opener ? "related-view" : "network-session", opener ? static_cast<gpointer>(opener) : session,
        "user-content-manager", opener ? webkit_web_view_get_user_content_manager(opener) : userContent,
        "settings", createSettings(configuration).get(),
        "website-policies", policies.get(),
        "default-content-security-policy", securityPolicy ? securityPolicy->c_str() : nullptr,
        "hexpand", true,
        "vexpand", true,
        nullptr)));
    // clang-format on
    g_signal_connect(view.get(), "notify::root", G_CALLBACK(allowSwipingWhileInWindow), nullptr);
    return view;
}

/// The engine writes "https://shop.example/:93:72: Error: The message."; a plain `Error` says no more than the message.
std::string scriptMessage(std::string_view text) {
    std::size_t end = 0;
    // The address may hold colons and digits of its own, so the note ends at the last ":<line>:<column>: ".
    for (auto at = text.find(": "); at != std::string_view::npos; at = text.find(": ", at + 1)) {
        const auto before = text.substr(0, at);
        const auto column = before.find_last_not_of("0123456789");
        if (column == std::string_view::npos || column + 1 == before.size() || before[column] != ':')
            continue;
        const auto line = before.substr(0, column).find_last_not_of("0123456789");
        if (line != std::string_view::npos && line + 1 < column && before[line] == ':') {
            end = at + 2;
            break;
        }
    }
    auto message = text.substr(end);
    if (message.starts_with("Error: "))
        message.remove_prefix(7);
    return std::string(message);
}

/// Runs an evaluation, and throws what its script threw as a `ScriptError`.
template <typename Evaluation>
Task<JSON> throwingScriptErrors(Evaluation evaluation) {
    try {
        co_return co_await evaluation();
    } catch (const GLibError& error) {
        if (!error.is(WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_SCRIPT_FAILED))
            throw;
        throw ScriptError(scriptMessage(error.what()));
    }
}

Task<JSON> evaluateIn(EngineView view, std::string script, ScriptWorld world) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_web_view_evaluate_javascript(view.get(), script.data(), std::ssize(script), nameOf(world), nullptr,
                                            call.cancellable, call.callback, call.data);
    });
    try {
        co_return jsonFrom(adopt(checked(webkit_web_view_evaluate_javascript_finish, view.get(), result.get())).get());
    } catch (const GLibError& error) {
        if (!error.is(WEBKIT_JAVASCRIPT_ERROR, WEBKIT_JAVASCRIPT_ERROR_INVALID_RESULT))
            throw;
        co_return JSON();
    }
}

Task<JSON> callIn(EngineView view, std::string body, ScriptWorld world) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_web_view_call_async_javascript_function(view.get(), body.data(), std::ssize(body), nullptr,
                                                       nameOf(world), nullptr, call.cancellable, call.callback,
                                                       call.data);
    });
    const auto value = adopt(checked(webkit_web_view_call_async_javascript_function_finish, view.get(), result.get()));
    co_return jsonFrom(value.get());
}

Task<bool> findIn(EngineView view, std::string text, bool backwards) {
    auto* finder = webkit_web_view_get_find_controller(view.get());
    const guint options = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND |
                          (backwards ? WEBKIT_FIND_OPTIONS_BACKWARDS : WEBKIT_FIND_OPTIONS_NONE);
    constexpr guint mostHighlights = 1000;
    Subscription found;
    Subscription missed;
    co_return co_await suspend<bool>([&](const Continuation<bool>& done) {
        found = subscribe(finder, "found-text", [done](guint) { done.resume(true); });
        missed = subscribe(finder, "failed-to-find-text", [done] { done.resume(false); });
        if (text != copyString(webkit_find_controller_get_search_text(finder)))
            webkit_find_controller_search(finder, text.c_str(), options, mostHighlights);
        else if (backwards)
            webkit_find_controller_search_previous(finder);
        else
            webkit_find_controller_search_next(finder);
    });
}

} // namespace

/// Held by each view of the pages that share one web process: a page and the windows that it, or one of those,
/// opened. The engine keeps them together for as long as any of them has a window or an opener.
struct SharedProcess {
    /// That of the first page, whose user content manager the windows run with, while it is open.
    UserContent* managerOwner = nullptr;
    /// The windows' views that run with that manager.
    std::vector<WebKitWebView*> windows;

    void tellOwner() const {
        if (managerOwner)
            managerOwner->setWindows(windows);
    }
};

struct WebView::Parts {
    Parts(const WebViewConfiguration& configuration, WebViewDelegate& delegate)
        : dataStore(configuration.dataStore),
          isWindow(configuration.opener != nullptr),
          process(isWindow ? configuration.opener->parts_->process : std::make_shared<SharedProcess>()),
          engineView(createView(configuration, userContent.manager())),
          navigation(view, delegate),
          interface(view, delegate) {}

    WebsiteDataStore dataStore;
    const bool isWindow;
    std::shared_ptr<SharedProcess> process;
    UserContent userContent;
    EngineView engineView;
    WebKitWebView* view = engineView.get();
    /// What others get to hold, so that they cannot keep the page alive.
    GRef<GtkWidget> frame{gtk_box_new(GTK_ORIENTATION_VERTICAL, 0)};
    NavigationClient navigation;
    InterfaceClient interface;
    Subscription windowRenamed;
};

WebView::WebView(const WebViewConfiguration& configuration, WebViewDelegate& delegate)
    : parts_(std::make_unique<Parts>(configuration, delegate)) {
    parts_->userContent.serve(parts_->view);
    if (!parts_->isWindow)
        parts_->process->managerOwner = &parts_->userContent;
    // The window's page runs with the first page's manager: while it does, that page's scripts keep out of it.
    if (parts_->isWindow && !parts_->userContent.ownsPageManager()) {
        parts_->process->windows.push_back(parts_->view);
        parts_->process->tellOwner();
        parts_->windowRenamed = subscribe(parts_->view, "notify::page-id",
                                          [process = parts_->process.get()](GParamSpec*) { process->tellOwner(); });
    }
    gtk_box_append(GTK_BOX(widget()), GTK_WIDGET(parts_->view));
    PageFocus::joinFocusChain(parts_->view);
}

WebView::~WebView() {
    // Later, because the engine may be in the middle of a signal. Disposing fails the calls that are still pending,
    // each of which would otherwise keep the page and its process. Without the page the engine would still keep its
    // process, at full size, for later pages of the site, so the last of the pages that share it ends it here; before
    // that, ending it would take the others down. The pages of other sites that it kept for going back, each in a
    // process of its own, go with the memory cache.
    const bool isLastInProcess = parts_->process.use_count() == 1;
    auto& process = *parts_->process;
    if (process.managerOwner == &parts_->userContent)
        process.managerOwner = nullptr;
    if (std::erase(process.windows, parts_->view) > 0)
        process.tellOwner();
    MainLoop::post([frame = parts_->frame, view = parts_->engineView, isLastInProcess] {
        if (gtk_widget_get_parent(GTK_WIDGET(view.get())))
            gtk_box_remove(GTK_BOX(frame.get()), GTK_WIDGET(view.get()));
        auto* data = webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(view.get()));
        if (isLastInProcess)
            webkit_web_view_terminate_web_process(view.get());
        g_object_run_dispose(G_OBJECT(view.get()));
        webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
    });
}

WebKitWebView* engineViewOf(const WebView& view) {
    return view.parts_->view;
}

NavigationClient& navigationOf(WebView& view) {
    return view.parts_->navigation;
}

GtkWidget* WebView::widget() const {
    return parts_->frame.get();
}

void WebView::focus() {
    gtk_widget_grab_focus(GTK_WIDGET(parts_->view));
}

const WebsiteDataStore& WebView::dataStore() const {
    return parts_->dataStore;
}

void WebView::load(const URL& url) {
    // A window that has yet to show a page keeps its opener only when it is sent on from within: loaded from here,
    // the engine would give another site a process of its own, where the opener is gone.
    if (parts_->isWindow && !parts_->navigation.hasCommitted()) {
        const auto script = fmt::format("location.replace({})", jsonText(JSON(url.string())));
        webkit_web_view_evaluate_javascript(parts_->view, script.data(), std::ssize(script),
                                            nameOf(ScriptWorld::client), nullptr, nullptr, nullptr, nullptr);
        return;
    }
    webkit_web_view_load_uri(parts_->view, url.string().c_str());
}

void WebView::loadHTML(const std::string& html, const URL& baseURL) {
    // The engine refuses an empty buffer.
    const auto bytes = makeGBytes(html.empty() ? std::string_view(" ") : html);
    webkit_web_view_load_bytes(parts_->view, bytes.get(), "text/html", "UTF-8", baseURL.string().c_str());
}

void WebView::reload() {
    webkit_web_view_reload(parts_->view);
}

void WebView::reloadFromOrigin() {
    webkit_web_view_reload_bypass_cache(parts_->view);
}

void WebView::stopLoading() {
    webkit_web_view_stop_loading(parts_->view);
}

void WebView::goBack() {
    webkit_web_view_go_back(parts_->view);
}

void WebView::goForward() {
    webkit_web_view_go_forward(parts_->view);
}

void WebView::download(const URL& url) {
    g_object_unref(webkit_web_view_download_uri(parts_->view, url.string().c_str()));
}

std::optional<URL> WebView::url() const {
    return urlFrom(webkit_web_view_get_uri(parts_->view));
}

std::string WebView::title() const {
    return copyString(webkit_web_view_get_title(parts_->view));
}

bool WebView::isLoading() const {
    return webkit_web_view_is_loading(parts_->view);
}

double WebView::estimatedProgress() const {
    return webkit_web_view_get_estimated_load_progress(parts_->view);
}

bool WebView::canGoBack() const {
    return webkit_web_view_can_go_back(parts_->view);
}

bool WebView::canGoForward() const {
    return webkit_web_view_can_go_forward(parts_->view);
}

std::size_t WebView::historyDepth() const {
    auto* history = webkit_web_view_get_back_forward_list(parts_->view);
    if (!webkit_back_forward_list_get_current_item(history))
        return 0;
    const Handle<GList, g_list_free> earlier(webkit_back_forward_list_get_back_list(history));
    return g_list_length(earlier.get()) + 1;
}

std::optional<URL> WebView::historyURL(int offset) const {
    auto* history = webkit_web_view_get_back_forward_list(parts_->view);
    auto* item = webkit_back_forward_list_get_nth_item(history, offset);
    return item ? urlFrom(webkit_back_forward_list_item_get_uri(item)) : std::nullopt;
}

std::optional<URL> WebView::previousDocument() const {
    return parts_->navigation.previousDocument();
}

bool WebView::returnToPreviousDocument() {
    const auto previous = previousDocument();
    if (!previous)
        return false;
    // The nearest entry of that address, on either side: a step of the history may have come from far.
    auto* history = webkit_web_view_get_back_forward_list(parts_->view);
    const auto address = previous->string();
    const auto length = static_cast<int>(webkit_back_forward_list_get_length(history));
    for (int distance = 1; distance < length; ++distance) {
        for (const int offset : {-distance, distance}) {
            auto* item = webkit_back_forward_list_get_nth_item(history, offset);
            if (item && address == (webkit_back_forward_list_item_get_uri(item) ?: "")) {
                webkit_web_view_go_to_back_forward_list_item(parts_->view, item);
                return true;
            }
        }
    }
    load(*previous);
    return true;
}

bool WebView::isPlayingAudio() const {
    return webkit_web_view_is_playing_audio(parts_->view);
}

bool WebView::isFullScreen() const {
    return parts_->interface.isFullScreen();
}

std::optional<Bytes> WebView::iconPNG() const {
    return PageRendering::iconPNG(parts_->view);
}

void WebView::setZoom(double factor) {
    webkit_web_view_set_zoom_level(parts_->view, factor);
}

void WebView::setUsesBackForwardCache(bool uses) {
    auto* settings = webkit_web_view_get_settings(parts_->view);
    if (static_cast<bool>(webkit_settings_get_enable_page_cache(settings)) == uses)
        return;
    webkit_settings_set_enable_page_cache(settings, uses);
    if (uses)
        return;
    // The engine keeps what it has already cached; clearing the memory cache ends that, in every process.
    auto* data = webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(parts_->view));
    webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
}

void WebView::setUserAgent(const std::string& userAgent) {
    webkit_settings_set_user_agent(webkit_web_view_get_settings(parts_->view), userAgent.c_str());
}

void WebView::setUserScripts(std::vector<UserScript> scripts) {
    parts_->userContent.setScripts(std::move(scripts));
}

void WebView::setRuleLists(std::vector<ContentRuleList> lists) {
    parts_->userContent.setRuleLists(std::move(lists));
}

void WebView::addMessageHandler(const std::string& name, ScriptWorld world, MessageHandler handler) {
    parts_->userContent.addMessageHandler(name, world, std::move(handler));
}

void WebView::countUserInput() {
    parts_->navigation.countUserInput();
}

Task<JSON> WebView::evaluate(std::string script, ScriptWorld world) {
    return throwingScriptErrors(
        [view = parts_->engineView, script = std::move(script), world] { return evaluateIn(view, script, world); });
}

Task<JSON> WebView::callFunction(std::string_view body, const JSON& arguments, ScriptWorld world) {
    std::string source;
    for (const auto& [name, value] : arguments.items())
        source += fmt::format("const {} = {};\n", name, jsonText(value));
    return throwingScriptErrors(
        [view = parts_->engineView, source = source.append(body), world] { return callIn(view, source, world); });
}

Task<bool> WebView::find(std::string text, bool backwards) {
    return findIn(parts_->engineView, std::move(text), backwards);
}

Task<Bytes> WebView::snapshotJPEG(int maximumWidth, double quality) {
    return PageRendering::snapshotJPEG(parts_->engineView, maximumWidth, quality);
}

Task<std::optional<Bytes>> WebView::previewJPEG(int maximumWidth, double quality) {
    return PageRendering::previewJPEG(parts_->engineView, maximumWidth, quality);
}

Task<Bytes> WebView::snapshotPNG() {
    return PageRendering::snapshotPNG(parts_->engineView);
}

Task<Bytes> WebView::createPDF() {
    return PageRendering::createPDF(parts_->engineView);
}

void WebView::showPrintDialog(const std::string& jobName) {
    PageRendering::showPrintDialog(parts_->view, jobName);
}

} // namespace Harnwick
