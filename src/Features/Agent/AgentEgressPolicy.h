#pragma once

#include "Core/Settings/SettingChoices.h"
#include "Platform/Async/Task.h"
#include "Platform/Base/UUID.h"
#include "Platform/URL/Host.h"
#include "Platform/URL/URL.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick {

/// The sites that one agent task may reach. The policy is a value; what is shared is the record of each running
/// task's policy and of the navigations refused to it, kept per task so that one window's task never lifts or
/// drains another's.
struct AgentEgressPolicy {
    enum class Action { allow, deny };

    struct Destination {
        enum class Kind { domain, wildcardDomain };
        Kind kind = Kind::domain;
        std::string host;

        static Destination domain(std::string host) { return {Kind::domain, std::move(host)}; }
        static Destination wildcardDomain(std::string host) { return {Kind::wildcardDomain, std::move(host)}; }

        /// Compared in lower case and otherwise as text: a trailing dot or a port stays part of it. A wildcard
        /// matches the hosts below its domain, not the domain itself.
        bool matches(std::string_view host) const;
        /// The host, with "*." before a wildcard.
        std::string label() const;

        bool operator==(const Destination&) const = default;
    };

    enum class DenyReason { platformGuardrail, explicitDeny, defaultDeny };

    struct Decision {
        std::optional<DenyReason> denied;

        static Decision allow() { return {}; }
        static Decision deny(DenyReason reason) { return {reason}; }
        bool isAllowed() const { return !denied; }
        bool operator==(const Decision&) const = default;
    };

    /// `note` says why the chosen scope could not be applied.
    struct Selection;

    /// A running task's policy, and the tab whose navigations it checks.
    struct Active;

    struct BlockedNavigation {
        URL url;
        DenyReason reason = DenyReason::defaultDeny;
        UUID taskID;

        bool operator==(const BlockedNavigation&) const = default;
    };

    Action defaultAction = Action::allow;
    std::vector<Destination> allow;
    std::vector<Destination> deny;

    bool operator==(const AgentEgressPolicy&) const = default;

    static const AgentEgressPolicy anywhere;

    /// The whole check of an address. Other schemes than http and https are outside the policy.
    Decision decision(const URL& url) const;
    /// The lists' verdict on a lower-cased host.
    Decision decisionForHost(std::string_view host) const;
    /// What the task may reach, in a phrase: "only www.example.org, example.org", "any public website".
    std::string summary() const;

    static bool isWebNavigation(const URL& url);
    /// The address that stands for the site of a document at `address`, as far as the address tells: a blob:'s is
    /// its maker's origin, "https://shop.example/" for "blob:https://shop.example/…", any other's the address itself.
    /// None for one that belongs to no site, of data: or of a blob: that an opaque origin made. An about: document
    /// belongs to the site of the document that made it, which only the engine knows once it shows it.
    static std::optional<URL> siteAddress(const URL& address);
    /// What a web address's name points to when that is not public: this computer, a private or a link-local
    /// network. None for an address written as one, whose host the policy judges itself, and for a name that points
    /// nowhere.
    static Task<std::optional<IPAddress>> privateAddressOf(URL url);
    /// "Browse & act did not open intranet.example: that name points to 10.0.0.7, an address on a private network. …"
    /// For the model in its words, or for the person, `inTheirLanguage`.
    static std::string privateAddressRefusal(std::string_view host, const IPAddress& address,
                                             bool inTheirLanguage = false);
    /// User names, local names and every address that is not public, as the engine will read the host.
    static bool isPlatformGuardrailed(const URL& url);

    static Selection select(AgentEgressScope scope, const std::optional<URL>& currentURL,
                            const std::vector<std::string>& searchHosts);

    /// The running tasks' policies, one for each task.
    static void activate(const Active& active);
    /// Leaves the other tasks' policies alone.
    static void deactivate(const UUID& taskID);
    static std::optional<Active> active(const UUID& taskID);

    /// A tab that a running task watches opened another: the task watches that one too, from its first request.
    static void noteOpenedTab(const UUID& openerTabID, const UUID& openedTabID, const UUID& windowID);
    /// The verdict on a navigation in a tab that a running task watches, queued for that task when it refuses;
    /// none for other tabs.
    static std::optional<Decision> navigationDecision(const URL& url, const UUID& tabID, const UUID& windowID,
                                                      bool queuesRefusal = true);
    /// Queues the refusal of a navigation in the tab and gives its sentence; none when no task refuses it.
    static std::optional<std::string> refuseNavigation(const URL& url, const UUID& tabID, const UUID& windowID);
    /// The task's refused navigations, in order; the queue is left empty.
    static std::vector<BlockedNavigation> takeBlocked(const UUID& taskID);
    /// "Browse & act did not open example.com: this site is outside the task's allowed sites. This task may use …."
    static std::string blockedMessage(const BlockedNavigation& blocked, const AgentEgressPolicy& policy);
};

struct AgentEgressPolicy::Selection {
    AgentEgressPolicy policy;
    std::optional<std::string> note;

    bool operator==(const Selection&) const = default;
};

struct AgentEgressPolicy::Active {
    AgentEgressPolicy policy;
    UUID tabID;
    UUID taskID;
    /// The window of the tab: a tab that two windows restored has the same id in both.
    UUID windowID;
    /// The tabs that the task's tabs opened while it ran, whose navigations it judges as well.
    std::vector<UUID> openedTabIDs;

    bool watches(const UUID& tab, const UUID& window) const;

    bool operator==(const Active&) const = default;
};

std::string_view text(AgentEgressPolicy::DenyReason reason);
std::string_view rawValue(AgentEgressPolicy::DenyReason reason);
/// The detail line of a scope in the picker.
std::string_view detailOf(AgentEgressScope scope);

} // namespace Harnwick
