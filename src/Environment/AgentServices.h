#pragma once

#include "Features/Agent/AgentExecutionService.h"
#include "Features/Agent/AgentRunner.h"
#include "Features/Agent/BrowserAgent.h"
#include "Features/Supervision/AdvancedInjectionDefense.h"
#include "Features/Supervision/AgentAuditService.h"
#include "Features/Supervision/CaptchaPauseService.h"
#include "Features/Supervision/FormAssistant.h"
#include "Features/Supervision/TaskScopedAgentGrant.h"

namespace Harnwick {

/// One window's "Browse & act": the browser agent, its runner, and the services that supervise it.
struct AgentServices : Pinned {
    /// What the agent reaches of the window besides its own services.
    struct Window {
        const SettingsStore& settings;
        TabManager& tabs;
        PermissionManager& permissions;
        NoteStore& notes;
        BookmarkStore& bookmarks;
        const SearchService& search;
        NetworkTransparencyLog& networkLog;
        const TabGroupService& tabGroups;
        LocalLLMEngine& llm;
        AssistantViewModel& assistant;
    };

    AgentServices(RecordStore& store, Window window)
        : audit(store, window.settings),
          injection(store),
          browserAgent({.settings = window.settings,
                        .tabs = window.tabs,
                        .permissions = window.permissions,
                        .captcha = captcha,
                        .injection = injection,
                        .forms = forms,
                        .notes = window.notes,
                        .bookmarks = window.bookmarks,
                        .search = window.search,
                        .networkLog = window.networkLog,
                        .tabGroups = window.tabGroups}),
          execution(browserAgent, audit,
                    [this] { return runner.currentRunID() && taskGrant.isAllowed(*runner.currentRunID()); }),
          runner({.settings = window.settings,
                  .tabs = window.tabs,
                  .llm = window.llm,
                  .assistant = window.assistant,
                  .agent = browserAgent,
                  .execution = execution,
                  .audit = audit,
                  .grant = taskGrant,
                  .search = window.search}) {}

    AgentAuditService audit;
    TaskScopedAgentGrant taskGrant;
    CaptchaPauseService captcha;
    AdvancedInjectionDefense injection;
    FormAssistant forms;
    BrowserAgent browserAgent;
    AgentExecutionService execution;
    AgentRunner runner;
};

} // namespace Harnwick
