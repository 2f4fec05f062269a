#include "Features/Agent/AgentEgressPolicy.h"

#include "Core/Security/Hosts.h"
#include "Features/Navigation/PrivacyNavigation.h"
#include "Platform/HTTP/HTTP.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace Harnwick {
namespace {

/// The sites that a task may use, as `summary` says them, in the person's language.
std::string sitesInWords(const AgentEgressPolicy& policy) {
    std::vector<std::string> labels;
    if (policy.defaultAction == AgentEgressPolicy::Action::deny) {
        for (const auto& entry : policy.allow) {
            if (auto label = entry.label(); !label.starts_with("*."))
                labels.push_back(std::move(label));
        }
        return labels.empty() ? tr("no websites") : tr("only {}", Text::join(labels, ", "));
    }
    for (const auto& entry : policy.deny)
        labels.push_back(entry.label());
    return labels.empty() ? tr("any public website") : tr("any public website except {}", Text::join(labels, ", "));
}

using Policy = AgentEgressPolicy;

struct SharedState {
    std::mutex activeLock;
    std::map<UUID, Policy::Active> active;
    std::mutex blockedLock;
    std::map<UUID, std::vector<Policy::BlockedNavigation>> blocked;
};

SharedState& shared() {
    static SharedState state;
    return state;
}

/// The task that watches a tab of a window, if one does.
std::optional<Policy::Active> watcherOf(const UUID& tabID, const UUID& windowID) {
    auto& state = shared();
    const std::scoped_lock lock(state.activeLock);
    std::optional<Policy::Active> watching;
    for (const auto& [taskID, active] : state.active) {
        if (active.watches(tabID, windowID))
            watching = active;
    }
    return watching;
}

bool isLocalName(std::string_view host) {
    return host == "localhost" || host.ends_with(".localhost") || host == "local" || host.ends_with(".local");
}

} // namespace

const AgentEgressPolicy AgentEgressPolicy::anywhere{};

bool AgentEgressPolicy::Destination::matches(std::string_view host) const {
    const auto candidate = Text::lowercased(host);
    const auto entry = Text::lowercased(this->host);
    if (kind == Kind::domain)
        return candidate == entry;
    return candidate.size() >= entry.size() + 2 && candidate.ends_with(entry) &&
           candidate[candidate.size() - entry.size() - 1] == '.';
}

std::string AgentEgressPolicy::Destination::label() const {
    return kind == Kind::domain ? host : "*." + host;
}

bool AgentEgressPolicy::isWebNavigation(const URL& url) {
    return url.isWeb();
}

std::optional<URL> AgentEgressPolicy::siteAddress(const URL& address) {
    if (address.scheme() == "data")
        return std::nullopt;
    if (address.scheme() != "blob")
        return address;
    const auto maker = URL::parse(address.path());
    if (!maker || !maker->isWeb() || maker->host().empty())
        return std::nullopt;
    return URL::parse(maker->origin() + "/");
}

bool AgentEgressPolicy::isPlatformGuardrailed(const URL& url) {
    if (url.userInfo())
        return true;
    if (PrivacyNavigation::isLocalOrPrivateNetwork(url))
        return true;
    const auto host = Hosts::normalized(url.host());
    if (isLocalName(host))
        return true;
    const auto address = IPAddress::parse(Text::withoutSuffix(Text::withoutPrefix(host, "["), "]"));
    return address && !address->isPublic();
}

Task<std::optional<IPAddress>> AgentEgressPolicy::privateAddressOf(URL url) {
    const auto host = Hosts::normalized(url.host());
    if (!isWebNavigation(url) || host.empty() || url.hasIPAddress())
        co_return std::nullopt;
    // The engine looks the name up for itself, and would find the same.
    const auto addresses = co_await orNone(HTTP::resolve(std::string(Text::withoutSuffix(host, "."))));
    if (!addresses)
        co_return std::nullopt;
    const auto hidden = std::ranges::find_if(*addresses, [](const IPAddress& each) { return !each.isPublic(); });
    co_return hidden == addresses->end() ? std::nullopt : std::optional(*hidden);
}

std::string AgentEgressPolicy::privateAddressRefusal(std::string_view host, const IPAddress& address,
                                                     bool inTheirLanguage) {
    const std::string_view kind = address.isLoopback()    ? "this computer’s own address"
                                  : address.isPrivate()   ? "an address on a private network"
                                  : address.isLinkLocal() ? "an address on the local link"
                                                          : "an address that is not public";
    if (inTheirLanguage)
        return tr("Browse & act did not open {}: that name points to {}, {}. Local and private-network addresses are "
                  "never reachable by the agent.",
                  Host::forDisplay(host), address.text(), tr(kind));
    return fmt::format("Browse & act did not open {}: that name points to {}, {}. Local and private-network addresses "
                       "are never reachable by the agent.",
                       Host::forDisplay(host), address.text(), kind);
}

AgentEgressPolicy::Decision AgentEgressPolicy::decision(const URL& url) const {
    if (url.scheme().empty() || !isWebNavigation(url))
        return Decision::allow();
    if (isPlatformGuardrailed(url))
        return Decision::deny(DenyReason::platformGuardrail);
    const auto host = Text::lowercased(url.host());
    if (host.empty())
        return Decision::deny(DenyReason::defaultDeny);
    return decisionForHost(host);
}

AgentEgressPolicy::Decision AgentEgressPolicy::decisionForHost(std::string_view host) const {
    if (std::ranges::any_of(deny, [&](const Destination& entry) { return entry.matches(host); }))
        return Decision::deny(DenyReason::explicitDeny);
    if (std::ranges::any_of(allow, [&](const Destination& entry) { return entry.matches(host); }))
        return Decision::allow();
    return defaultAction == Action::allow ? Decision::allow() : Decision::deny(DenyReason::defaultDeny);
}

std::string AgentEgressPolicy::summary() const {
    std::vector<std::string> labels;
    if (defaultAction == Action::deny) {
        for (const auto& entry : allow) {
            if (auto label = entry.label(); !label.starts_with("*."))
                labels.push_back(std::move(label));
        }
        return labels.empty() ? "no websites" : "only " + Text::join(labels, ", ");
    }
    for (const auto& entry : deny)
        labels.push_back(entry.label());
    return labels.empty() ? "any public website" : "any public website except " + Text::join(labels, ", ");
}

AgentEgressPolicy::Selection AgentEgressPolicy::select(AgentEgressScope scope, const std::optional<URL>& currentURL,
                                                       const std::vector<std::string>& searchHosts) {
    if (scope == AgentEgressScope::anywhere)
        return {.policy = anywhere};
    if (!currentURL || !isWebNavigation(*currentURL) || isPlatformGuardrailed(*currentURL) ||
        Text::lowercased(currentURL->host()).empty())
        return {.policy = anywhere,
                .note = "No website is open in this tab, so this task may reach any public website."};

    const auto host = Text::lowercased(currentURL->host());
    const auto site = Hosts::registrableDomain(host);
    AgentEgressPolicy policy{.defaultAction = Action::deny};
    if (site && *site != host)
        policy.allow = {Destination::domain(host), Destination::domain(*site), Destination::wildcardDomain(*site)};
    else if (Host::registeredName(Hosts::normalized(host)))
        policy.allow = {Destination::domain(host), Destination::wildcardDomain(host)};
    else
        // A page on a public suffix itself, such as "github.io": the names below it are other owners' sites.
        policy.allow = {Destination::domain(host)};

    if (scope == AgentEgressScope::currentSiteAndSearch) {
        for (const auto& searchHost : searchHosts) {
            auto entry = Destination::domain(Text::lowercased(searchHost));
            if (std::ranges::find(policy.allow, entry) == policy.allow.end())
                policy.allow.push_back(std::move(entry));
        }
    }
    return {.policy = std::move(policy)};
}

bool AgentEgressPolicy::Active::watches(const UUID& tab, const UUID& window) const {
    return window == windowID && (tab == tabID || std::ranges::find(openedTabIDs, tab) != openedTabIDs.end());
}

void AgentEgressPolicy::activate(const Active& active) {
    auto& state = shared();
    const std::scoped_lock lock(state.activeLock);
    auto next = active;
    // A task that moves on to another tab still judges the one that it leaves: the page that it opened there runs on,
    // and may go on elsewhere or open tabs by itself.
    if (const auto found = state.active.find(active.taskID); found != state.active.end()) {
        const auto& left = found->second.tabID;
        if (left != next.tabID && std::ranges::find(next.openedTabIDs, left) == next.openedTabIDs.end())
            next.openedTabIDs.push_back(left);
    }
    state.active.insert_or_assign(active.taskID, std::move(next));
}

void AgentEgressPolicy::deactivate(const UUID& taskID) {
    auto& state = shared();
    {
        const std::scoped_lock lock(state.activeLock);
        state.active.erase(taskID);
    }
    const std::scoped_lock lock(state.blockedLock);
    state.blocked.erase(taskID);
}

std::optional<AgentEgressPolicy::Active> AgentEgressPolicy::active(const UUID& taskID) {
    auto& state = shared();
    const std::scoped_lock lock(state.activeLock);
    const auto found = state.active.find(taskID);
    return found == state.active.end() ? std::nullopt : std::optional(found->second);
}

void AgentEgressPolicy::noteOpenedTab(const UUID& openerTabID, const UUID& openedTabID, const UUID& windowID) {
    auto& state = shared();
    const std::scoped_lock lock(state.activeLock);
    for (auto& [taskID, active] : state.active) {
        if (active.watches(openerTabID, windowID) && !active.watches(openedTabID, windowID))
            active.openedTabIDs.push_back(openedTabID);
    }
}

std::optional<AgentEgressPolicy::Decision>
AgentEgressPolicy::navigationDecision(const URL& url, const UUID& tabID, const UUID& windowID, bool queuesRefusal) {
    auto& state = shared();
    const auto watching = watcherOf(tabID, windowID);
    if (!watching)
        return std::nullopt;
    const auto verdict = watching->policy.decision(url);
    if (!verdict.isAllowed() && queuesRefusal) {
        const std::scoped_lock lock(state.blockedLock);
        state.blocked[watching->taskID].push_back({.url = url, .reason = *verdict.denied, .taskID = watching->taskID});
    }
    return verdict;
}

std::optional<std::string> AgentEgressPolicy::refuseNavigation(const URL& url, const UUID& tabID,
                                                               const UUID& windowID) {
    const auto watching = watcherOf(tabID, windowID);
    if (!watching)
        return std::nullopt;
    const auto verdict = navigationDecision(url, tabID, windowID);
    if (!verdict || verdict->isAllowed())
        return std::nullopt;
    // For the banner over the page, in the person's language.
    const auto& host = url.host();
    return tr("Browse & act did not open {}: {}. This task may use {}.", host.empty() ? url.string() : host,
              tr(text(*verdict->denied)), sitesInWords(watching->policy));
}

std::vector<AgentEgressPolicy::BlockedNavigation> AgentEgressPolicy::takeBlocked(const UUID& taskID) {
    auto& state = shared();
    const std::scoped_lock lock(state.blockedLock);
    const auto found = state.blocked.find(taskID);
    if (found == state.blocked.end())
        return {};
    auto taken = std::move(found->second);
    state.blocked.erase(found);
    return taken;
}

std::string AgentEgressPolicy::blockedMessage(const BlockedNavigation& blocked, const AgentEgressPolicy& policy) {
    const auto& host = blocked.url.host();
    return fmt::format("Browse & act did not open {}: {}. This task may use {}.",
                       host.empty() ? blocked.url.string() : host, text(blocked.reason), policy.summary());
}

std::string_view text(AgentEgressPolicy::DenyReason reason) {
    switch (reason) {
    case AgentEgressPolicy::DenyReason::platformGuardrail:
        return "local or private-network addresses are never reachable by the agent";
    case AgentEgressPolicy::DenyReason::explicitDeny: return "this site is excluded for this task";
    case AgentEgressPolicy::DenyReason::defaultDeny: break;
    }
    return "this site is outside the task's allowed sites";
}

std::string_view rawValue(AgentEgressPolicy::DenyReason reason) {
    switch (reason) {
    case AgentEgressPolicy::DenyReason::platformGuardrail: return "platform_guardrail";
    case AgentEgressPolicy::DenyReason::explicitDeny: return "explicit_deny";
    case AgentEgressPolicy::DenyReason::defaultDeny: break;
    }
    return "default_deny";
}

std::string_view detailOf(AgentEgressScope scope) {
    switch (scope) {
    case AgentEgressScope::currentSite:
        return "The agent stays on the site that is open when the task starts. Links, redirects and page reads that "
               "lead elsewhere are blocked.";
    case AgentEgressScope::currentSiteAndSearch:
        return "The site that is open plus your search engine. Opening a result on another site is blocked.";
    case AgentEgressScope::anywhere: break;
    }
    return "Any public website. Local and private-network addresses are never reachable.";
}

} // namespace Harnwick
