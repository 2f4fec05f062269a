#include "Platform/Web/Engine/NavigationClient.h"

#include "Platform/Base/ScopeExit.h"
#include "Platform/GLib/GSignal.h"
#include "Platform/Web/Engine/Conversions.h"
#include "Platform/Web/Engine/EngineView.h"
#include "Platform/Web/WebProcessExtension.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

WebKitNavigationAction* engineActionOf(WebKitPolicyDecision* decision) {
    return webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
}

bool isAttachment(WebKitURIResponse* response) {
    auto* headers = webkit_uri_response_get_http_headers(response);
    const char* disposition = headers ? soup_message_headers_get_one(headers, "Content-Disposition") : nullptr;
    constexpr std::string_view attachment = "attachment";
    return disposition && g_ascii_strncasecmp(disposition, attachment.data(), attachment.size()) == 0;
}

/// Blank, in the colours of the desktop's light or dark style.
constexpr const char* failurePageHTML = "<!doctype html><meta name=color-scheme content=\"light dark\">";

} // namespace

NavigationClient::NavigationClient(WebKitWebView* view, WebViewDelegate& delegate)
    : view_(view), delegate_(delegate), trap_(webkit_web_view_get_user_content_manager(view)) {
    const auto on = [&](const char* signal, auto handler) { signals_.push_back(subscribe(view, signal, handler)); };
    on("decide-policy", [this](WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
        decide(decision, type);
        return true;
    });
    countPresses();
    // The page says so before the engine asks for the window, in the order of the engine's own messages.
    on("user-message-received", [this](WebKitUserMessage* message) -> gboolean {
        auto* parameters = webkit_user_message_get_parameters(message);
        if (std::string_view(webkit_user_message_get_name(message)) != WebProcessExtension::windowAskedMessage ||
            !parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(WebProcessExtension::windowAskedType)))
            return false;
        gint32 said = 0;
        g_variant_get(parameters, WebProcessExtension::windowAskedType, &said);
        using enum WebProcessExtension::WindowAsk;
        switch (static_cast<WebProcessExtension::WindowAsk>(said)) {
        case opening: isOpenByAct_ = true; break;
        case opened: isOpenByAct_ = false; break;
        case followedByAct: followedByAct_ = true; break;
        case followedWithoutAct: followedByAct_ = false; break;
        case followed: followedByAct_.reset(); break;
        }
        return true;
    });
    on("create", [this](WebKitNavigationAction* request) -> GtkWidget* {
        auto action = actionOf(request);
        // One call of `open()`, one window. The engine asks for the windows of links and forms in the order in which
        // it checked them; one that the person followed themselves has the engine's own flag.
        if (action && action->type == NavigationType::other) {
            action->isByAct = std::exchange(isOpenByAct_, false);
        } else if (action && !newWindowsByAct_.empty()) {
            action->isByAct = newWindowsByAct_.front();
            newWindowsByAct_.pop_front();
        }
        auto* window = action ? delegate_.didRequestNewWindow(*action) : nullptr;
        if (!window)
            return nullptr;
        navigationOf(*window).becomeWindow();
        // The view stays ours: the engine takes no reference that outlives it, and the window ends with it.
        return GTK_WIDGET(engineViewOf(*window));
    });
    on("close", [this] {
        if (isWindow_)
            delegate_.didRequestClose();
    });
    on("load-changed", [this](WebKitLoadEvent event) { loadChanged(event); });
    on("load-failed", [this](WebKitLoadEvent event, const char* uri, GError* error) -> gboolean {
        loadFailed(event, uri, *error);
        // In place of the engine's error page.
        return true;
    });
    on("web-process-terminated", [this](WebKitWebProcessTerminationReason) { delegate_.didLoseWebProcess(); });
}

void NavigationClient::countPresses() {
    // Seen before the engine hands the event to the page, and never taken from it.
    auto* presses = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(presses, GTK_PHASE_CAPTURE);
    signals_.push_back(subscribe(presses, "event", [this](GdkEvent* event) -> gboolean {
        const auto type = gdk_event_get_event_type(event);
        // Escape and a modifier, as of a shortcut, are no act of their own, nor are the keys of the browser's menu of
        // the page.
        const auto key = type == GDK_KEY_PRESS ? gdk_key_event_get_keyval(event) : 0;
        const bool isMenuKey =
            key == GDK_KEY_Menu || (key == GDK_KEY_F10 && (gdk_event_get_modifier_state(event) & GDK_SHIFT_MASK));
        const bool isKeyOfItsOwn =
            type == GDK_KEY_PRESS && !gdk_key_event_is_modifier(event) && key != GDK_KEY_Escape && !isMenuKey;
        if (type == GDK_BUTTON_PRESS || isKeyOfItsOwn || type == GDK_TOUCH_BEGIN) {
            ++userInputs_;
            // What a script clicked before is over.
            followedByAct_.reset();
        }
        return false;
    }));
    gtk_widget_add_controller(GTK_WIDGET(view_), presses);
}

void NavigationClient::countUserInput() {
    ++userInputs_;
    const auto script = fmt::format("window.{}?.()", WebProcessExtension::activationGlobal);
    webkit_web_view_evaluate_javascript(view_, script.data(), std::ssize(script), nameOf(ScriptWorld::client), nullptr,
                                        nullptr, nullptr, nullptr);
}

std::optional<NavigationAction> NavigationClient::actionOf(WebKitNavigationAction* engineAction) const {
    auto action = actionFrom(engineAction);
    if (action)
        action->userInputs = userInputs_;
    // The engine may name a redirect's target as the load's address before it asks about it.
    if (action && action->isRedirect)
        action->redirectedFrom = action->url == loadingURL_ ? hopBefore_ : loadingURL_;
    return action;
}

void NavigationClient::decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        decideResponse(WEBKIT_RESPONSE_POLICY_DECISION(decision));
    } else if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // The engine then asks for the window itself, and the delegate rules there.
        newWindowsByAct_.push_back(std::exchange(followedByAct_, std::nullopt));
        webkit_policy_decision_use(decision);
    } else if (auto action = actionOf(engineActionOf(decision))) {
        tasks_.spawn(decideAction(GRef(decision), std::move(*action)));
    } else {
        webkit_policy_decision_ignore(decision);
    }
}

Task<> NavigationClient::decideAction(GRef<WebKitPolicyDecision> pending, NavigationAction action) {
    // The engine would take a decision that is dropped unanswered for a yes.
    ScopeExit refuse([&] { webkit_policy_decision_ignore(pending.get()); });
    auto decision = co_await delegate_.decideNavigation(action);
    if (!decision.isAllowed)
        co_return;
    if (decision.diversion && isWindow_ && !hasCommitted_) {
        tasks_.spawn(runDiversion(std::move(decision.diversion), action.url));
        co_return;
    }

    if (decision.diversion) {
        if (!co_await trap_.set(action.url, std::move(decision.diversion)))
            co_return;
    } else {
        trap_.lift(action.url);
    }
    if (action.isRedirect && isProvisional_)
        redirects_.push_back(action.url);
    refuse.dismiss();
    webkit_policy_decision_use(pending.get());
}

void NavigationClient::decideResponse(WebKitResponsePolicyDecision* responseDecision) {
    auto* decision = WEBKIT_POLICY_DECISION(responseDecision);
    auto* response = webkit_response_policy_decision_get_response(responseDecision);
    const auto url = urlFrom(webkit_uri_response_get_uri(response));
    const int status = static_cast<int>(webkit_uri_response_get_status_code(response));
    const bool isMainFrame = webkit_response_policy_decision_is_main_frame_main_resource(responseDecision);

    if (status == SOUP_STATUS_NO_CONTENT || status == SOUP_STATUS_RESET_CONTENT) {
        webkit_policy_decision_ignore(decision);
    } else if (isAttachment(response) || !webkit_response_policy_decision_is_mime_type_supported(responseDecision)) {
        becameDownload_ = becameDownload_ || isMainFrame;
        webkit_policy_decision_download(decision);
    } else {
        if (isMainFrame && url)
            delegate_.didReceiveResponse({*url, status});
        webkit_policy_decision_use(decision);
    }
}

bool NavigationClient::isFailurePage(WebKitLoadEvent event) {
    // The engine finishes the failed load before it starts the page that stands for it.
    if (failurePage_.empty() || hasFailed_)
        return false;
    const char* uri = webkit_web_view_get_uri(view_);
    if (!uri || failurePage_ != uri) {
        failurePage_.clear();
        return false;
    }
    if (event == WEBKIT_LOAD_FINISHED)
        failurePage_.clear();
    return true;
}

void NavigationClient::loadChanged(WebKitLoadEvent event) {
    if (isFailurePage(event))
        return;
    isProvisional_ = event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED;
    redirects_.clear();
    hopBefore_ = event == WEBKIT_LOAD_REDIRECTED ? loadingURL_ : std::nullopt;
    loadingURL_ = isProvisional_ ? urlFrom(webkit_web_view_get_uri(view_)) : std::nullopt;
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        hasFailed_ = false;
        trap_.noteLoadStarted();
        delegate_.didStartLoad();
        break;
    case WEBKIT_LOAD_REDIRECTED: break;
    case WEBKIT_LOAD_COMMITTED:
        hasFailed_ = false;
        // The empty document of a window is its opener's to fill.
        hasCommitted_ = hasCommitted_ || std::string_view(webkit_web_view_get_uri(view_) ?: "") != "about:blank";
        previousDocument_ = std::exchange(shownDocument_, urlFrom(webkit_web_view_get_uri(view_)));
        trap_.noteCommitted();
        delegate_.didCommitLoad();
        break;
    case WEBKIT_LOAD_FINISHED:
        if (!std::exchange(hasFailed_, false))
            delegate_.didFinishLoad();
        break;
    }
}

void NavigationClient::loadFailed(WebKitLoadEvent event, const char* uri, const GError& failure) {
    hasFailed_ = true;
    // The empty page gave way to another load before it was shown.
    if (uri && std::exchange(failurePage_, {}) == uri)
        return;
    if (std::exchange(becameDownload_, false))
        tasks_.spawn(releaseUnusedProcesses());
    const auto url = urlFrom(uri);
    const auto error = loadErrorFrom(failure);
    if (error.kind() == LoadError::Kind::blockedByRuleList && divert(url))
        return;
    // The page before must not stay on the screen under the address that failed. An empty page takes its place,
    // which also gives the back list an entry for that address.
    if (event == WEBKIT_LOAD_STARTED && error.kind() != LoadError::Kind::cancelled && uri) {
        failurePage_ = uri;
        webkit_web_view_load_alternate_html(view_, failurePageHTML, uri, nullptr);
    }
    delegate_.didFailLoad(error, url);
}

bool NavigationClient::divert(const std::optional<URL>& url) {
    auto diversion = url ? trap_.takeCatch(*url) : nullptr;
    auto stoppedAt = url;
    // After a redirect the engine names the address before it. With several, one of them was a sub-frame's.
    if (!diversion && redirects_.size() == 1) {
        diversion = trap_.takeCatch(redirects_.front());
        stoppedAt = stoppedAt.value_or(redirects_.front());
    }
    if (!diversion)
        return false;
    tasks_.spawn(runDiversion(std::move(diversion), *stoppedAt));
    return true;
}

/// For an address of another site the engine starts a process before it learns that the answer is a download, and
/// keeps it, page-less and at full size, for later pages of that site. Clearing the memory cache ends such processes.
Task<> NavigationClient::releaseUnusedProcesses() {
    // The engine has yet to wind up the failed load.
    co_await yield();
    auto* data = webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(view_));
    webkit_website_data_manager_clear(data, WEBKIT_WEBSITE_DATA_MEMORY_CACHE, 0, nullptr, nullptr, nullptr);
}

Task<> NavigationClient::runDiversion(std::function<void(const URL&)> diversion, URL stoppedAt) {
    // The engine has yet to wind up the failed load.
    co_await yield();
    diversion(stoppedAt);
}

} // namespace Harnwick
