#pragma once

#include "Features/Agent/AgentEgressPolicy.h"
#include "Features/Agent/PageObservation.h"
#include "Features/Assistant/AssistantViewModel.h"
#include "Features/Supervision/AgentAuditService.h"
#include "Features/Tabs/TabServices.h"
#include "Features/ToolCalling/ActionPreview.h"
#include "Features/ToolCalling/BrowserToolDefinition.h"
#include "Features/ToolCalling/ToolCallRequest.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Bytes.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Observation/Signal.h"

#include <deque>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Harnwick {

class AgentExecutionService;
class BrowserAgent;
class LocalLLMEngine;
class SearchService;
class SettingsStore;
class TabManager;
class TaskScopedAgentGrant;

/// "Browse & act": carries out one browsing task at a time for a goal, one tool call per model turn, each checked
/// against the tools, the level, the task's sites and, where needed, the user's approval.
class AgentRunner : Pinned {
public:
    struct Services {
        const SettingsStore& settings;
        TabManager& tabs;
        LocalLLMEngine& llm;
        AssistantViewModel& assistant;
        BrowserAgent& agent;
        AgentExecutionService& execution;
        AgentAuditService& audit;
        TaskScopedAgentGrant& grant;
        const SearchService& search;
    };

    enum class StepKind { toolCall, toolResult, screenshot, note };

    struct Step {
        UUID id = UUID::generate();
        StepKind kind = StepKind::note;
        /// The tool of a call or a result.
        std::string name;
        /// A call's arguments, a result's output, or the note.
        std::string text;
        bool succeeded = false;
        Bytes image;
        Date date = Date::now();

        bool operator==(const Step&) const = default;
    };

    struct Run {
        UUID id = UUID::generate();
        std::string goal;
        std::size_t goalMessageIndex = 0;
        std::vector<Step> steps;
        AgentEgressPolicy policy = AgentEgressPolicy::anywhere;
        std::optional<std::string> scopeNote;
        /// How the run ended, once it has: one of the ends of a task.
        std::optional<std::string> ending;

        bool operator==(const Run&) const = default;
    };

    enum class ApprovalDecision { once, task, deny };

    struct Approval {
        UUID id = UUID::generate();
        ActionPreview preview;
        int stepNumber = 0;
        int maxSteps = 0;
        std::string tabTitle;
        std::string tabURL;
        /// The site of the tab's page, as the task's reach counts it, shown as `tabURL` is.
        std::string tabSite;
        /// The tab that the card is about; the card goes with it.
        std::optional<UUID> tabID;
        std::optional<std::string> target;
        /// The whole address that the call would reach, on a site that the task has yet to be allowed.
        std::optional<std::string> address;
        /// The host of the site that the address stands for, where the address does not name it: that of the page that
        /// made a document of about: or blob:.
        std::string addressHost;
        /// How the task would come there: by the call itself, or, after it or without one, by a redirect, by the
        /// page's own navigation, or by a tab that the page opens.
        enum class Way { call, redirect, page, newTab };
        Way way = Way::call;
        /// For a way other than the call: the host that sends the task on.
        std::string from;
        /// That host's page is in another tab, not the one that the card is about.
        bool fromAnotherTab = false;
        /// The host that a link or a form of the call leads to, where it is another site than the tab's.
        std::optional<std::string> leadsTo;
        /// Offers no allowance for the rest of the task.
        bool alwaysAsks = false;

        bool operator==(const Approval&) const = default;
    };

    static constexpr std::size_t resultCharacterLimit = 2'500;
    static const std::vector<std::string>& modelFacingTools();

    explicit AgentRunner(Services services);
    ~AgentRunner();

    Observable<bool> isEnabled;
    Observable<int> maxSteps{10};
    Observable<std::vector<Run>> runs;
    Observable<std::optional<Approval>> pendingApproval;
    Observable<bool> isRunning;
    Observable<int> stepNumber;
    Observable<std::string> statusLabel;

    /// Starts a task unless one runs or the goal is blank.
    void run(std::string goal);
    /// Ends the running task at once; what it was about to do is never done.
    void stop();
    /// Stops, and forgets the runs.
    void reset();
    void resolveApproval(ApprovalDecision decision);
    /// Answers the card `cardID` alone: an answer meant for a card that has gone answers no other.
    void resolveApproval(const UUID& cardID, ApprovalDecision decision);

    std::optional<UUID> currentRunID() const;
    /// The run whose goal is the chat message at `index`.
    std::optional<Run> runForMessage(std::size_t index, const std::vector<AssistantViewModel::Message>& messages) const;
    /// The steps of the last run.
    std::vector<Step> steps() const;

    std::vector<BrowserToolDefinition> offeredTools() const;
    std::string systemPrompt(const AgentEgressPolicy& policy, bool isPrivate) const;
    /// The system text of a task at `level` with `maxSteps` calls, on the sites that `sites` names.
    static std::string systemPrompt(AgentPermissionLevel level, int maxSteps, std::string_view sites, bool isPrivate);

    static std::string callKey(std::string_view name, std::string_view argumentsJSON);
    /// Buy, order, pay, send, delete and their kind, as whole words in any case.
    static bool isIrreversibleControl(std::string_view text);
    std::vector<std::string> searchHosts() const;
    /// The site of a host, as the task's reach counts it: its registrable domain, or the host itself.
    static std::string siteOf(std::string_view host);
    /// The sites of the addresses and host names that a goal names, such as "example.org" in "open example.org/a".
    static std::set<std::string> sitesNamedIn(std::string_view goal);

    /// Whether the running task reaches the address without asking: the site that it started on, one that its goal
    /// names or its searches use, or one that the person allowed it since. Its sites decide the rest.
    bool knows(const URL& url) const;
    /// Whether the running task works in the tab, and so judges every document that the tab shows.
    bool watches(const UUID& tabID) const;
    /// Whether the running task stops a main-frame navigation of one of its tabs to this address: one that its sites
    /// refuse, or one on a site that it has yet to use.
    bool stopsNavigation(const URL& url, const UUID& tabID) const;
    /// What the name of an address that the running task would reach in one of its tabs points to, when that is this
    /// computer, a private or a link-local network, which it never reaches; none otherwise.
    Task<std::optional<IPAddress>> privateAddressStopping(URL url, UUID tabID) const;
    /// A navigation that the task stopped, or a tab that its page would have opened: refuses it, or asks the person
    /// and starts it again once they allow it, if the tab is still on the page that asked. Gives the sentence that the
    /// tab shows, if any.
    std::string noteStoppedNavigation(const UUID& tabID, const AgentStop& stop);

private:
    struct LastCall {
        std::string key;
        std::string result;
        bool succeeded = false;
    };
    using Outcome = std::pair<std::string, bool>;

    Task<> loop(UUID runID, std::string goal, bool isPrivate);
    Task<Outcome> executeAndRecord(ToolCallRequest call, UUID runID);
    Task<Outcome> execute(ToolCallRequest call, UUID runID);
    /// Moves the task to the selected tab, or selects the task's own tab again; says so when it did that.
    Task<std::optional<std::string>> keepToTaskTab(UUID runID);
    /// What a call's ref points at on the page now, or why the call would do nothing there.
    struct Pointed {
        std::optional<PageObservation::ClickTarget> target;
        std::optional<std::string> refusal;
    };
    Task<Pointed> pointedAt(ToolArguments arguments);
    /// Asks before a redirect takes a call of the task on to a site that it has yet to use.
    Task<bool> allowsRedirect(URL address, std::string from);
    /// Ends the questions of pages, and the cards that wait, unanswered.
    void dropArrivals();
    /// The element of the last observation that a call's ref names.
    std::optional<PageObservation::Element> observedField(const ToolArguments& arguments) const;
    /// That element as a click's target is written.
    std::optional<std::string> fieldOf(const ToolArguments& arguments) const;
    /// Refuses a call without asking the user, and logs it as not allowed.
    Outcome refusedBeforeAsking(const ActionPreview& preview, std::string reason);
    /// A card for a call in the selected tab, at this step of the task.
    Approval approvalFor(const ActionPreview& preview, int stepNumber, int maxSteps) const;
    /// One card at a time: a card waits for the one before it. `isStillNeeded`, asked when its turn comes, can spare
    /// it, which then counts as allowed once.
    Task<ApprovalDecision> askApproval(Approval approval, std::function<bool()> isStillNeeded = {});
    /// Lets the next card that waits be shown.
    void nextCard();
    /// The tab has closed: a card about it goes, and allows nothing.
    void dropCardsOf(const UUID& tabID);
    /// Asks the person whether the task may go on to the address that a page of its tab took it towards.
    Task<> askToArrive(UUID runID, AgentStop stop, UUID tabID, std::uint64_t page);
    /// Keeps a navigation that the task stopped in its steps, its audit log and what the model hears next.
    /// `note` in the model's words, and as the task's activity shows it to the person, `shown`, where that differs.
    void noteRefusedArrival(std::string note, const URL& url, std::string shown = {});
    /// Waits until the person has answered every question about where a page took the task.
    Task<> arrivalsAnswered();
    /// The site of the address is now one of the task's.
    void admit(const URL& url, const UUID& runID);
    /// Tells the model what became of the pages' navigations since the last call.
    std::vector<std::string> takeArrivalNotes();
    /// Where a call would send a request of its own that the task has to ask the user for first: a site that
    /// the task's policy lets it reach, but that is neither the task's first site nor named in its goal, nor
    /// allowed for the task since. A page's text can thus not send the page's data anywhere by itself.
    std::optional<URL> unfamiliarDestination(const ToolCallRequest& call, const UUID& runID) const;
    /// Whether the task's policy lets it reach the address.
    bool mayUse(const URL& url, const UUID& runID) const;
    /// Whether the tab shows what the running task may not read: a document that it stopped, a site outside its
    /// policy, or one that it has yet to be allowed.
    bool hidesFromTask(const std::shared_ptr<BrowserTab>& tab) const;

    void record(Step step);
    std::optional<AgentAuditService::TaskContext> auditContext() const;
    void mark(AgentAuditService::Marker marker, std::string outcome);
    std::vector<std::string> noteBlockedNavigations();
    void finish(std::string text, bool isPrivate);
    void end(std::string ending);
    bool isPrivateNow() const;

    Services services_;
    std::optional<LastCall> lastCall_;
    std::optional<Continuation<ApprovalDecision>> approval_;
    /// The sites that the running task reaches without asking.
    struct Reach {
        UUID runID;
        std::set<std::string> sites;
    };
    std::optional<Reach> reach_;
    std::deque<Continuation<>> waitingCards_;
    /// Questions about where a page took the task, asked or waiting to be; and who waits for their answers.
    int openArrivals_ = 0;
    /// The tabs and addresses of those questions.
    std::set<std::string> askedArrivals_;
    std::vector<Continuation<>> waitingForArrivals_;
    std::vector<std::string> arrivalNotes_;
    /// The card that was last answered went with its tab, unanswered.
    bool cardWentWithTab_ = false;
    Subscription tabClosed_;
    TaskScope tasks_;
    TaskScope arrivals_;
};

} // namespace Harnwick
