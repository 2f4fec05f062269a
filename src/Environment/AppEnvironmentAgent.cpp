#include "Environment/AppEnvironment.h"
#include "Features/Agent/AgentEgressPolicy.h"
#include "Features/Agent/AgentTrace.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/UserDefaults.h"

namespace Harnwick {

void AppEnvironment::connectAgent() {
    // Read once a process: turning the switch on takes effect at the next start.
    const bool traces = process.defaults.get<bool>("hwkx.agentTrace").value_or(false);
    AgentTrace::configure(traces ? std::optional(Directories::cache() / "agent-trace.log") : std::nullopt);
    // The task's sites hold for every top-level navigation of the tabs it works in, whoever starts it, and a site that
    // it has yet to use waits for the person's answer.
    tabs.bindings.agentRefuses = [this](const URL& url, const UUID& tabID) {
        return agent.runner.stopsNavigation(url, tabID);
    };
    tabs.bindings.agentWatches = [this](const UUID& tabID) { return agent.runner.watches(tabID); };
    tabs.bindings.agentPrivateAddress = [this](URL url, UUID tabID) {
        return agent.runner.privateAddressStopping(std::move(url), tabID);
    };
    tabs.bindings.onAgentRefusal = [this](const UUID& tabID, const AgentStop& stop) {
        return agent.runner.noteStoppedNavigation(tabID, stop);
    };
    tabs.bindings.onTabOpened = [this](const UUID& openerID, const UUID& openedID) {
        AgentEgressPolicy::noteOpenedTab(openerID, openedID, tabs.windowID);
    };
    subscriptions_.push_back(tabs.onTabClosed.connect([this](const UUID& id) { agent.taskGrant.noteTabClosed(id); }));
    ai.llm.onInjection = [this](const std::vector<std::string>& matches, const std::optional<URL>& url,
                                bool isPrivate) { agent.injection.recordBlocked(matches, url, isPrivate); };

    auto pageIndexing = std::move(tabs.bindings.onExtract);
    tabs.bindings.onExtract = [this, pageIndexing](BrowserTab& tab) {
        if (const auto& page = *tab.extractedContent; page && tab.id == tabs.selectedTab()->id) {
            agent.captcha.evaluate(page->title, page->readerText);
            challengePaused.set(*agent.captcha.isPaused);
        }
        if (pageIndexing)
            pageIndexing(tab);
    };
}

void AppEnvironment::finishChallenge() {
    agent.captcha.isPaused.set(false);
    challengePaused.set(false);
}

} // namespace Harnwick
