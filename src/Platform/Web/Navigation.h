#pragma once

#include "Platform/URL/URL.h"

#include <functional>
#include <optional>
#include <stdexcept>

namespace Harnwick {

enum class NavigationType { link, formSubmission, backForward, reload, formResubmission, other };

/// A frame's wish to load an address. The engine does not say which frame it is.
struct NavigationAction {
    URL url;
    std::string method = "GET";
    NavigationType type = NavigationType::other;
    bool isRedirect = false;
    /// For a redirect: the address that the main frame's load had reached when it was sent on, which is the address
    /// that redirects when the redirect is the main frame's.
    std::optional<URL> redirectedFrom;
    bool hasUserGesture = false;
    /// A link that was clicked with the middle button or with Control held.
    bool asksForNewTab = false;
    /// Counts what the user did in the view before the action asked, each press of a button or key and each script
    /// that the browser ran as theirs, so that what one press brought about can be told from what the next did.
    std::uint64_t userInputs = 0;
    /// For a new window that a script of the page asks for, by `open()` or by a click or a submission: whether its
    /// frame had the person's act of the last few seconds, or was above the frame that had it. None for a link or a
    /// form that the person followed themselves, of which the engine's own flag tells.
    std::optional<bool> isByAct;
    /// The address of the document that asked, as far as its referrer policy lets it say; none when it says nothing.
    /// It may be a document in another view, whose page can reach this one.
    std::optional<URL> referrer;

    bool isForm() const { return type == NavigationType::formSubmission || type == NavigationType::formResubmission; }
};

struct NavigationDecision {
    static NavigationDecision allow() { return {.isAllowed = true}; }
    static NavigationDecision cancel() { return {}; }

    /// Lets a sub-frame go on. The main frame is stopped before a byte leaves, with its page as it was, and then
    /// `instead` is called; so a sub-frame can never bring that call about. The stop holds for this navigation alone,
    /// whatever other navigations the page's frames make. A page with very many such navigations under way gets the
    /// next refused outright, in every frame.
    static NavigationDecision divertMainFrame(std::function<void()> instead) {
        return {true, [instead = std::move(instead)](const URL&) { instead(); }};
    }
    /// As `divertMainFrame`, with the address at which the main frame was stopped: the navigation's own, or for a
    /// redirect the address that redirects, which the engine names even when its own address for the view lags.
    static NavigationDecision divertMainFrameAt(std::function<void(const URL& stoppedAt)> instead) {
        return {true, std::move(instead)};
    }

    bool isAllowed = false;
    std::function<void(const URL& stoppedAt)> diversion;
};

/// The answer to the main frame's request, before anything of it is shown.
struct NavigationResponse {
    URL url;
    /// Zero for an address that is not served over HTTP.
    int status = 0;
};

class LoadError : public std::runtime_error {
public:
    enum class Kind {
        /// Stopped, superseded or turned into a download.
        cancelled,
        blockedByRuleList,
        secureConnection,
        /// The server turned the connection down.
        refused,
        offline,
        /// No address is known for the site's name.
        hostNotFound,
        badAddress,
        timedOut,
        other,
    };

    LoadError(Kind kind, const std::string& description) : std::runtime_error(description), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

} // namespace Harnwick
