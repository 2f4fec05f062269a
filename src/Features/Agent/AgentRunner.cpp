#include "Features/Agent/AgentRunner.h"

#include "Core/Security/Hosts.h"
#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLog.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AI/Prompt/SystemPrompts.h"
#include "Features/Agent/AgentExecutionService.h"
#include "Features/Agent/AgentTrace.h"
#include "Features/Agent/AgentWording.h"
#include "Features/Agent/BrowserAgent.h"
#include "Features/SearchEngines/SearchService.h"
#include "Features/Supervision/TaskScopedAgentGrant.h"
#include "Features/Tabs/TabManager.h"
#include "Features/ToolCalling/ToolCallParser.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick {
namespace {

using Marker = AgentAuditService::Marker;

constexpr std::size_t earlierTurns = 6;
constexpr std::size_t earlierTurnCharacters = 260;
constexpr std::size_t budgetEndingCharacters = 800;

const std::set<std::string, std::less<>> repeatableTools = {"wait", "scroll", "screenshot"};
const std::set<std::string, std::less<>> actsOnPage = {"click", "type", "clickElement", "fillField", "selectDropdown"};
const std::set<std::string, std::less<>> interactionTools = {"click",        "type",      "scroll",
                                                             "clickElement", "fillField", "selectDropdown"};

/// How the loop writes a call back into the transcript. Arguments too long for any tool, which it refuses, are cut, so
/// that they do not fill the model's context on every later turn.
std::string notation(const ToolCallRequest& call) {
    const auto& arguments = call.argumentsJSON.empty() ? std::string("{}") : call.argumentsJSON;
    constexpr std::size_t longest = ToolRegistry::longestArgument;
    const auto shown =
        Text::isLongerThan(arguments, longest) ? std::string(Text::prefix(arguments, longest)) + "…" : arguments;
    return fmt::format(R"({{"tool": "{}", "arguments": {}}})", call.name, shown);
}

constexpr std::string_view tabClosedFirst = "The tab closed before the user answered, so this was not done.";

std::string resultLine(const std::string& name, const std::string& output, bool succeeded) {
    return fmt::format("TOOL_RESULT {} {}\n{}", name, succeeded ? "succeeded. Output:" : "failed. Error:",
                       Text::prefix(output, AgentRunner::resultCharacterLimit));
}

} // namespace

const std::vector<std::string>& AgentRunner::modelFacingTools() {
    static const std::vector<std::string> names = {
        "observePage", "extractPage", "extractLinks", "click",        "type",       "scroll",
        "openURL",     "webSearch",   "fetchPage",    "listTabs",     "switchTab",  "goBack",
        "goForward",   "findText",    "createNote",   "saveBookmark", "screenshot", "wait"};
    return names;
}

std::string AgentRunner::callKey(std::string_view name, std::string_view argumentsJSON) {
    const auto arguments = ToolArguments::read(argumentsJSON);
    if (!arguments)
        return fmt::format("{}\x1f{}", name, Text::trim(argumentsJSON));
    return fmt::format("{}\x1f{}", name, arguments->canonicalText());
}

bool AgentRunner::isIrreversibleControl(std::string_view text) {
    static const Regex pattern(R"(\b(buy|purchase|pay|checkout|check out|place (your |the |my )?order|order now|)"
                               R"(complete (your |the )?order|subscribe|unsubscribe|donate|transfer|send|post|publish|)"
                               R"(submit|delete|remove|confirm|sign up|register|agree)\b)",
                               {.ignoreCase = true});
    return pattern.isFoundIn(text);
}

std::string AgentRunner::siteOf(std::string_view host) {
    auto lowered = Text::lowercased(host);
    return Hosts::registrableDomain(lowered).value_or(std::move(lowered));
}

std::set<std::string> AgentRunner::sitesNamedIn(std::string_view goal) {
    std::set<std::string> sites;
    const auto isAround = [](char32_t scalar) { return Text::isPunctuation(scalar) && scalar != '/'; };
    for (const auto word : Text::words(goal)) {
        auto text = Text::trim(word, isAround);
        // A bare host, with a path or without: what comes before its first slash.
        if (!Text::contains(text, "://"))
            text = text.substr(0, text.find('/'));
        const auto url =
            URLValidator::looksLikeHost(text) || Text::contains(text, "://") ? URLValidator::url(text) : std::nullopt;
        // Ends in a top-level domain: "e.g." and "3.5" are no sites.
        const auto host = url ? std::string_view(url->host()) : std::string_view();
        const auto last = host.substr(host.rfind('.') + 1);
        if (last.size() >= 2 && Text::consistsOf(last, Text::isLetter))
            sites.insert(siteOf(host));
    }
    return sites;
}

AgentRunner::AgentRunner(Services services) : services_(services) {
    tabClosed_ = services_.tabs.onTabClosed.connect([this](const UUID& tabID) { dropCardsOf(tabID); });
    services_.agent.siteQuestions = {
        .knows = [this](const URL& url) { return knows(url); },
        .allowsRedirect = [this](URL address,
                                 std::string from) { return allowsRedirect(std::move(address), std::move(from)); },
    };
}

std::vector<std::string> AgentRunner::searchHosts() const {
    std::vector<std::string> hosts;
    for (const bool htmlLite : {false, true}) {
        const auto url = services_.search.url("veltrose", {.engineID = *services_.settings.searchEngineID,
                                                           .customTemplate = *services_.settings.customSearchTemplate,
                                                           .htmlLite = htmlLite});
        const auto destination = url ? std::optional(BrowserAgent::searchDestination(*url)) : std::nullopt;
        if (destination && destination->isWeb() && !destination->host().empty())
            hosts.push_back(Text::lowercased(destination->host()));
    }
    return hosts;
}

std::vector<BrowserToolDefinition> AgentRunner::offeredTools() const {
    auto tools = services_.agent.registry().available(*services_.settings.agentPermissionLevel);
    const auto& order = modelFacingTools();
    std::erase_if(tools, [&](const BrowserToolDefinition& tool) {
        return std::ranges::find(order, tool.name) == order.end() ||
               (!*services_.settings.websiteInteraction && interactionTools.contains(tool.name));
    });
    std::ranges::stable_sort(tools, {}, [&](const BrowserToolDefinition& tool) {
        return std::ranges::find(order, tool.name) - order.begin();
    });
    return tools;
}

std::string AgentRunner::systemPrompt(const AgentEgressPolicy& policy, bool isPrivate) const {
    return systemPrompt(*services_.settings.agentPermissionLevel, *maxSteps, policy.summary(), isPrivate);
}

std::string AgentRunner::systemPrompt(AgentPermissionLevel level, int maxSteps, std::string_view sites,
                                      bool isPrivate) {
    auto text = std::string(SystemPrompts::assistant()) + "\n\nAGENT MODE\n" +
                "The user gave you a goal to carry out in their browser with the tools below. Work step by step: look "
                "before you act (observePage), take one action per reply, and check the result. Stay within the goal; "
                "do not visit unrelated sites or enter data the user did not give you. You have at most " +
                std::to_string(maxSteps) +
                " tool calls. When the goal is done, or you are blocked, reply in prose: say what you did, what you "
                "found, and anything the user still needs to do themselves (such as pressing a submit button). "
                "Permission level: " +
                std::string(titleOf(level)) + ".";
    if (level == AgentPermissionLevel::readOnly)
        text += "\nAt this level you can read, search and navigate (open URLs, switch tabs, go back) but not click or "
                "type. When the goal needs a click or typing, do the reading part, then tell the user exactly what to "
                "click or enter themselves.";
    else
        text += "\nClicks and typing pause for the user's approval. Buttons that buy, submit, post or delete always "
                "need the user's own confirmation; never work around that.";
    text += "\nSites for this task: " + std::string(sites) +
            ". Navigation, page reads and searches outside them are blocked by the browser, not by you; if a step is "
            "blocked, say so and finish with what you have.";
    if (isPrivate)
        text += "\nThis is a private window. Do not save notes or bookmarks unless asked.";
    return text;
}

bool AgentRunner::isPrivateNow() const {
    const auto tab = services_.tabs.selectedTab();
    return *services_.tabs.isPrivateWindow || (tab && tab->isPrivate);
}

void AgentRunner::run(std::string goal) {
    if (*isRunning)
        return;
    const auto trimmed = std::string(Text::trim(goal));
    if (trimmed.empty())
        return;
    AgentTrace::write("run started");
    isRunning.set(true);
    stepNumber.set(0);
    lastCall_.reset();
    services_.assistant.errorMessage.set("");

    const auto tab = services_.tabs.selectedTab();
    const bool isPrivate = isPrivateNow();
    const auto selection =
        AgentEgressPolicy::select(*services_.settings.agentEgressScope, tab ? *tab->url : std::nullopt, searchHosts());
    Run started{.goal = trimmed,
                .goalMessageIndex = services_.assistant.messages->size(),
                .policy = selection.policy,
                .scopeNote = selection.note};
    const auto runID = started.id;
    runs.update([&](auto& list) { list.push_back(std::move(started)); });
    AgentEgressPolicy::activate({selection.policy, tab ? tab->id : UUID::generate(), runID, services_.tabs.windowID});
    reach_ = Reach{runID, sitesNamedIn(trimmed)};
    if (tab && *tab->url && (*tab->url)->isWeb() && !(*tab->url)->host().empty())
        reach_->sites.insert(siteOf((*tab->url)->host()));
    // Its searches go to the search engine, which the tools may use without asking; so may the pages they show.
    for (const auto& host : searchHosts())
        reach_->sites.insert(siteOf(host));
    arrivalNotes_.clear();
    services_.agent.taskID = runID;
    services_.tabs.noteAgentTasksChanged();
    tasks_.spawn(loop(runID, trimmed, isPrivate));
}

Task<> AgentRunner::loop(UUID runID, std::string goal, bool isPrivate) {
    // However the task ends, also when it is cancelled where it waits, it clears only what is its own.
    const ScopeExit cleanUp([this, runID] {
        // Questions about where its pages went end with the task, unanswered.
        dropArrivals();
        AgentEgressPolicy::deactivate(runID);
        services_.tabs.noteAgentTasksChanged();
        services_.llm.forgetKeptPrompt();
        if (services_.agent.taskID == runID)
            services_.agent.taskID.reset();
        if (!runs->empty() && runs->back().id == runID) {
            isRunning.set(false);
            statusLabel.set("");
        }
    });

    std::vector<ChatTurn> conversation;
    {
        const auto& messages = *services_.assistant.messages;
        const auto first = messages.size() > earlierTurns ? messages.size() - earlierTurns : 0;
        for (auto index = first; index < messages.size(); ++index) {
            if (messages[index].isPrivate && !isPrivate)
                continue;
            conversation.push_back(
                {messages[index].role, std::string(Text::prefix(messages[index].text, earlierTurnCharacters))});
        }
    }
    services_.assistant.append({.role = ChatTurn::Role::user, .text = goal, .isPrivate = isPrivate});
    const auto policy = runs->back().policy;
    mark(Marker::started, "Sites: " + policy.summary());
    if (const auto note = runs->back().scopeNote)
        record({.kind = StepKind::note, .text = *note});

    const auto tools = offeredTools();
    const auto system = systemPrompt(policy, isPrivate);
    auto transcript = conversation;
    std::string lastResult;

    while (true) {
        if (*stepNumber >= *maxSteps) {
            noteBlockedNavigations();
            mark(Marker::budget, fmt::format("Used all {} tool calls without finishing.", *maxSteps));
            finish(fmt::format("I stopped after {} tool calls without finishing. Where things stand:\n{}", *maxSteps,
                               Text::prefix(AgentWording::forPerson(lastResult), budgetEndingCharacters)),
                   isPrivate);
            end("Out of steps");
            co_return;
        }
        statusLabel.set(*stepNumber == 0 ? tr("Planning…") : tr("Thinking about the result…"));

        const auto tab = services_.tabs.selectedTab();
        // The site that made the tab's document, which its address need not name.
        if (tab)
            co_await services_.tabs.documentSiteNow(tab);
        auto host = !tab                                                 ? std::string("empty tab")
                    : tab->documentSite->kind == DocumentSite::Kind::web ? tab->documentSite->host()
                    : *tab->url && !(*tab->url)->host().empty()          ? (*tab->url)->host()
                                                                         : std::string("empty tab");
        // The model hears nothing of a site that the task has yet to be allowed, its name included.
        if (hidesFromTask(tab))
            host = "a site that this task has not been allowed to use";
        std::string closing;
        if (*stepNumber == 0 && !conversation.empty())
            closing = "Earlier messages in this chat are above for reference; the USER GOAL is what to do now.";
        else if (*stepNumber > 0)
            closing =
                "The TOOL_RESULT messages above are the real outcomes of your tool calls. Answer the goal from "
                "them, quoting titles and values exactly. Only say a tool returned nothing if its result says so.";
        const auto window = conversation.size() + 14;
        GenerationRequest request{
            .systemPrompt = system,
            .userPrompt = fmt::format("USER GOAL:\n{}\n\nCONTEXT:\nCurrent site: {}\nTool calls used: {} of {}\n{}",
                                      goal, host, *stepNumber, *maxSteps, closing),
            .conversation = transcript.size() > window
                                ? std::vector(transcript.end() - static_cast<std::ptrdiff_t>(window), transcript.end())
                                : transcript,
            .maxTokens = 450,
            .temperature = 0,
            .task = AITaskKind::chat,
            .toolGrammar = ToolPrompt::grammar(tools),
            .toolCallRequired = *stepNumber == 0,
            .tools = tools,
            .promptCacheKey = runID.string(),
        };

        std::string reply;
        try {
            auto stream = services_.llm.streamRequest(std::move(request), isPrivate);
            while (const auto event = co_await stream.next()) {
                switch (event->kind) {
                case GenerationEvent::Kind::token: reply += event->text; break;
                case GenerationEvent::Kind::snapshot:
                case GenerationEvent::Kind::finished: reply = event->text; break;
                case GenerationEvent::Kind::toolCall: reply = notation({event->text, event->json}); break;
                }
            }
        } catch (const HarnwickError& error) {
            if (error.kind() == HarnwickError::Kind::cancelled)
                co_return;
            const auto description = error.errorDescription();
            services_.assistant.errorMessage.set(description);
            record({.kind = StepKind::note, .text = "Stopped: " + description});
            mark(Marker::failed, description);
            end("Failed");
            co_return;
        } catch (const Abandoned&) {
            co_return;
        } catch (const std::exception& error) {
            const std::string description = error.what();
            services_.assistant.errorMessage.set(description);
            record({.kind = StepKind::note, .text = "Stopped: " + description});
            mark(Marker::failed, description);
            end("Failed");
            co_return;
        }

        auto parsed = ToolCallParser::parse(reply);
        AppLog::ai.info(fmt::format("Agent turn {} completed", *stepNumber));
        AgentTrace::write(
            fmt::format("turn {} tools={} outputChars={}", *stepNumber, tools.size(), Text::count(reply)));
        if (parsed.call) {
            transcript.push_back({ChatTurn::Role::assistant, notation(*parsed.call)});
            const auto name = parsed.call->name;
            Outcome outcome;
            try {
                outcome = co_await executeAndRecord(std::move(*parsed.call), runID);
            } catch (const HarnwickError& error) {
                if (error.kind() == HarnwickError::Kind::cancelled)
                    co_return;
                outcome = {error.errorDescription(), false};
            } catch (const Abandoned&) {
                co_return;
            } catch (const std::exception& error) {
                // Whatever a tool meets, the model hears of it and the task goes on to its end.
                outcome = {error.what(), false};
            }
            auto& [output, succeeded] = outcome;
            transcript.push_back({ChatTurn::Role::user, resultLine(name, output, succeeded)});
            lastResult = std::move(output);
            continue;
        }
        noteBlockedNavigations();
        auto answer = std::move(parsed.text);
        if (answer.empty()) {
            // The log keeps the tool's own words; the chat reads the person's.
            mark(Marker::finished, lastResult.empty() ? "Done." : "Done. Last result:\n" + lastResult);
            answer = lastResult.empty() ? "Done." : "Done. Last result:\n" + AgentWording::forPerson(lastResult);
        } else {
            mark(Marker::finished, answer);
        }
        finish(answer, isPrivate);
        end("Finished");
        co_return;
    }
}

Task<AgentRunner::Outcome> AgentRunner::executeAndRecord(ToolCallRequest call, UUID runID) {
    if (*stepNumber >= *maxSteps)
        co_return Outcome{fmt::format("Tool budget of {} calls is used up. Stop calling tools and reply with what you "
                                      "found.",
                                      *maxSteps),
                          false};
    stepNumber.set(*stepNumber + 1);
    record({.kind = StepKind::toolCall, .name = call.name, .text = call.argumentsJSON});
    statusLabel.set(tr("Running {}…", call.name));
    AppLog::ai.info("Agent tool call started");
    AgentTrace::write(fmt::format("call {}", *stepNumber));

    const auto key = callKey(call.name, call.argumentsJSON);
    if (!repeatableTools.contains(call.name) && lastCall_ && lastCall_->key == key && lastCall_->succeeded) {
        auto text = fmt::format("You already made this exact {} call and it succeeded; it was not run again. Its "
                                "result was:\n{}\nChoose a different action or give your final answer.",
                                call.name, Text::prefix(lastCall_->result, resultCharacterLimit));
        record({.kind = StepKind::toolResult, .name = call.name, .text = text});
        if (const auto context = auditContext()) {
            try {
                services_.audit.record(call.name, call.argumentsJSON, true, context, std::nullopt, false);
            } catch (const std::exception&) {
            }
        }
        AgentTrace::write("repeated call skipped");
        statusLabel.set(tr("Thinking about the result…"));
        co_return Outcome{std::move(text), false};
    }

    // A page's question comes first, and so does what the answer to it brought.
    co_await arrivalsAnswered();
    auto [output, succeeded] = co_await execute(call, runID);
    // A main frame that the call sent where the task stops it hears so once the engine has wound up the load, on the
    // main loop's next idle turn, which can come after the call has read the page.
    co_await yield();
    co_await arrivalsAnswered();

    if (auto moved = co_await keepToTaskTab(runID))
        output += "\n" + *moved;
    auto notes = noteBlockedNavigations();
    std::ranges::move(takeArrivalNotes(), std::back_inserter(notes));
    if (!notes.empty())
        output += "\n" + Text::join(notes, "\n");
    lastCall_ = LastCall{key, output, succeeded};
    AppLog::ai.info(fmt::format("Agent tool completed success={}", succeeded));
    AgentTrace::write(fmt::format("result ok={} steps={}", succeeded, steps().size() + 1));
    record({.kind = StepKind::toolResult, .name = call.name, .text = output, .succeeded = succeeded});
    if (call.name == "screenshot" && succeeded && services_.agent.lastScreenshot)
        record({.kind = StepKind::screenshot, .name = call.name, .image = *services_.agent.lastScreenshot});
    statusLabel.set(tr("Thinking about the result…"));
    co_return Outcome{std::move(output), succeeded};
}

Task<std::optional<std::string>> AgentRunner::keepToTaskTab(UUID runID) {
    const auto tab = services_.tabs.selectedTab();
    {
        const auto active = AgentEgressPolicy::active(runID);
        if (!active || !tab || tab->id == active->tabID)
            co_return std::nullopt;
    }
    // The task follows the tabs that it opens or switches to, but never onto a document of a site that it may not
    // use, nor of one that it has yet to be allowed, whatever the tab's address says.
    const auto site = co_await services_.tabs.documentSiteNow(tab);
    auto active = AgentEgressPolicy::active(runID);
    if (!active || services_.tabs.selectedTab() != tab)
        co_return std::nullopt;
    const bool isEmpty = !*tab->url && site.kind == DocumentSite::Kind::unknown;
    const bool mayUse = isEmpty || (site.kind == DocumentSite::Kind::web ? this->mayUse(*site.origin, runID)
                                                                         : site.kind == DocumentSite::Kind::local);
    if (mayUse && (isEmpty || !services_.agent.refusalOf(*tab, site))) {
        active->tabID = tab->id;
        AgentEgressPolicy::activate(*active);
        services_.tabs.noteAgentTasksChanged();
        co_return std::nullopt;
    }
    const auto own = services_.tabs.tab(active->tabID);
    if (own)
        services_.tabs.select(own);
    co_return fmt::format("The selected tab shows a site that this task {}, so the task {}.",
                          mayUse ? "has not been allowed to use" : "may not use",
                          own ? "stays in its own tab" : "has no tab to work in");
}

Task<AgentRunner::Outcome> AgentRunner::execute(ToolCallRequest call, UUID runID) {
    ActionPreview preview;
    try {
        preview = services_.agent.propose(call);
    } catch (const HarnwickError& error) {
        co_return Outcome{
            "Not allowed: " + error.errorDescription() + " Choose another tool or tell the user what you need.", false};
    }

    bool allowed = true;
    services_.agent.approvedPage.reset();
    if (const auto destination = unfamiliarDestination(call, runID)) {
        auto approval = approvalFor(preview, *stepNumber, *maxSteps);
        approval.address = destination->forDisplay();
        const auto decision = co_await askApproval(std::move(approval));
        if (std::exchange(cardWentWithTab_, false))
            co_return refusedBeforeAsking(preview, std::string(tabClosedFirst));
        allowed = decision != ApprovalDecision::deny;
        if (allowed)
            admit(*destination, runID);
    }
    // Nothing is asked about a page that the task may not read, whose elements the card would quote: the rule judges
    // the document that the tab shows now, and the card names the site that made it.
    if (allowed && preview.isSensitive && actsOnPage.contains(call.name)) {
        std::optional<std::string> refusal;
        try {
            co_await services_.agent.requireDocumentForTask(services_.tabs.selectedTab());
        } catch (const HarnwickError& error) {
            if (error.kind() != HarnwickError::Kind::permissionDenied)
                throw;
            refusal = error.errorDescription();
        }
        if (refusal)
            co_return refusedBeforeAsking(preview, std::move(*refusal));
    }
    if (allowed && preview.isSensitive) {
        std::optional<std::string> target;
        std::optional<URL> leads;
        try {
            if (call.name == "click" || call.name == "type") {
                const auto pointed = co_await pointedAt(preview.arguments);
                if (pointed.refusal)
                    co_return refusedBeforeAsking(preview, *pointed.refusal);
                if (pointed.target && call.name == "click")
                    target = fmt::format("{} \"{}\"", pointed.target->tag, pointed.target->text);
                else if (call.name == "type")
                    target = fieldOf(preview.arguments);
                // Where the element sends the task: a link's address, or the form that a click or Enter submits.
                if (pointed.target) {
                    const auto& element = *pointed.target;
                    std::string sends;
                    if (call.name == "click")
                        sends = !element.href.empty() ? element.href : element.submits ? element.sends : "";
                    else if (preview.arguments.isTrue("submit"))
                        sends = element.sends;
                    leads = sends.empty() ? std::nullopt : URL::parse(sends);
                }
            } else if (call.name == "clickElement" || call.name == "fillField" || call.name == "selectDropdown") {
                // Nothing can be done on a page that refuses the page tools, so nothing is asked.
                co_await services_.tabs.evaluateBundledJavaScript("true");
            }
            // The page tools refuse such a field whatever the answer, so the text is not shown to be allowed.
            if (call.name == "type" && target && observedField(preview.arguments)->sensitive.value_or(false))
                co_return refusedBeforeAsking(preview, std::string(sensitiveFieldRefusal));
        } catch (const HarnwickError& error) {
            // Without a page there is nothing to point at; the tool then says so itself.
            if (error.kind() == HarnwickError::Kind::cancelled)
                throw;
            // The document changed to one that the rule refuses: nothing of it goes on a card.
            if (error.kind() == HarnwickError::Kind::permissionDenied)
                co_return refusedBeforeAsking(preview, error.errorDescription());
        } catch (const Abandoned&) {
            throw;
        } catch (const std::exception& error) {
            // The page refuses the scripts that would act, so there is nothing to ask about.
            co_return refusedBeforeAsking(preview, error.what());
        }
        const auto tab = services_.tabs.selectedTab();
        const auto tabHost = tab && *tab->url ? (*tab->url)->host() : std::string();
        const bool leadsElsewhere = leads && leads->isWeb() && !leads->host().empty() &&
                                    siteOf(leads->host()) != (tabHost.empty() ? std::string() : siteOf(tabHost));
        const bool leadsToNewSite = leads && !knows(*leads);
        const bool hasWord =
            ToolRegistry::containsSensitiveName(preview.action + " " + preview.arguments.significantText());
        // An element pressed by name cannot be described first, so it is always asked for.
        const bool alwaysAsks = hasWord || call.name == "clickElement" ||
                                (call.name == "click" && target && isIrreversibleControl(*target));
        if (alwaysAsks || leadsToNewSite || !services_.grant.isAllowed(runID)) {
            auto approval = approvalFor(preview, *stepNumber, *maxSteps);
            approval.target = target;
            approval.alwaysAsks = alwaysAsks;
            if (leadsElsewhere)
                approval.leadsTo = Host::forDisplay(leads->host());
            if (leadsToNewSite)
                approval.address = leads->forDisplay();
            const auto decision = co_await askApproval(std::move(approval));
            if (std::exchange(cardWentWithTab_, false))
                co_return refusedBeforeAsking(preview, std::string(tabClosedFirst));
            allowed = decision != ApprovalDecision::deny;
            const auto now = services_.tabs.selectedTab();
            if (decision == ApprovalDecision::task)
                services_.grant.allow(runID, now ? std::optional(now->id) : std::nullopt);
            // Where the card said the element leads, the task may now go.
            if (allowed && leadsToNewSite)
                admit(*leads, runID);
            // The action must meet the page the user was shown.
            if (tab)
                services_.agent.approvedPage = BrowserAgent::ApprovedPage{tab->id, *tab->url};
        } else if (tab) {
            services_.agent.approvedPage = BrowserAgent::ApprovedPage{tab->id, *tab->url};
        }
    }
    const auto context = auditContext().value_or(AgentAuditService::TaskContext::workbench(isPrivateNow()));
    try {
        co_return co_await services_.execution.executeReportingOutcome(preview, allowed, context);
    } catch (const HarnwickError& error) {
        co_return Outcome{error.errorDescription(), false};
    }
}

bool AgentRunner::hidesFromTask(const std::shared_ptr<BrowserTab>& tab) const {
    if (!tab || !reach_)
        return false;
    return services_.agent.refusalOf(*tab, *tab->documentSite).has_value();
}

bool AgentRunner::mayUse(const URL& url, const UUID& runID) const {
    const auto active = AgentEgressPolicy::active(runID);
    if (!active)
        return true;
    const auto site = AgentEgressPolicy::siteAddress(url);
    return site && active->policy.decision(*site).isAllowed();
}

std::optional<URL> AgentRunner::unfamiliarDestination(const ToolCallRequest& call, const UUID& runID) const {
    const bool isHistory = call.name == "goBack" || call.name == "goForward";
    if ((call.name != "openURL" && call.name != "fetchPage" && !isHistory) || !reach_ || reach_->runID != runID)
        return std::nullopt;
    std::optional<URL> url;
    if (isHistory) {
        // A step of the history goes where the entry is, as an address of the call's own would.
        url = services_.tabs.historyURL(call.name == "goBack");
    } else {
        const auto arguments = ToolArguments::read(call.argumentsJSON);
        const auto text = arguments ? arguments->text("url") : std::nullopt;
        url = text ? URLValidator::url(*text) : std::nullopt;
    }
    // A task kept to its sites reaches no other; the tool refuses what the policy does.
    const auto active = AgentEgressPolicy::active(runID);
    if (!url || !active || !mayUse(*url, runID) || knows(*url))
        return std::nullopt;
    return url;
}

bool AgentRunner::knows(const URL& url) const {
    if (!reach_)
        return true;
    const auto active = AgentEgressPolicy::active(reach_->runID);
    if (!active)
        return true;
    // A document of no site is no site of the task's, whatever its scope.
    const auto site = AgentEgressPolicy::siteAddress(url);
    if (!site)
        return false;
    // A task kept to its sites has its policy refuse what it does not list.
    if (active->policy.defaultAction != AgentEgressPolicy::Action::allow)
        return true;
    if (!site->isWeb() || site->host().empty())
        return true;
    return reach_->sites.contains(siteOf(site->host()));
}

bool AgentRunner::watches(const UUID& tabID) const {
    const auto active = reach_ ? AgentEgressPolicy::active(reach_->runID) : std::nullopt;
    return active && active->watches(tabID, services_.tabs.windowID);
}

void AgentRunner::admit(const URL& url, const UUID& runID) {
    if (reach_ && reach_->runID == runID && url.isWeb() && !url.host().empty())
        reach_->sites.insert(siteOf(url.host()));
}

bool AgentRunner::stopsNavigation(const URL& url, const UUID& tabID) const {
    // A blob: is judged as its maker's site; one of no site is never the task's.
    const auto site = AgentEgressPolicy::siteAddress(url);
    if (!site)
        return watches(tabID);
    const auto decision = AgentEgressPolicy::navigationDecision(*site, tabID, services_.tabs.windowID, false);
    if (!decision)
        return false;
    if (!decision->isAllowed())
        return true;
    return watches(tabID) && !knows(*site);
}

Task<std::optional<IPAddress>> AgentRunner::privateAddressStopping(URL url, UUID tabID) const {
    const auto active = reach_ ? AgentEgressPolicy::active(reach_->runID) : std::nullopt;
    if (!active || !active->watches(tabID, services_.tabs.windowID))
        co_return std::nullopt;
    co_return co_await AgentEgressPolicy::privateAddressOf(std::move(url));
}

std::string AgentRunner::noteStoppedNavigation(const UUID& tabID, const AgentStop& stop) {
    const auto& url = stop.url;
    if (auto refusal = AgentEgressPolicy::refuseNavigation(url, tabID, services_.tabs.windowID))
        return *refusal;
    const auto active = reach_ ? AgentEgressPolicy::active(reach_->runID) : std::nullopt;
    if (!active || !active->watches(tabID, services_.tabs.windowID))
        return "";
    if (stop.hasNoSite) {
        // Nothing can allow it, so nothing asks.
        const auto shown = stop.document.value_or(url).forDisplay();
        const auto address = Text::isLongerThan(shown, 80) ? std::string(Text::prefix(shown, 80)) + "…" : shown;
        noteRefusedArrival(fmt::format("Browse & act did not show this task the document at {}, which belongs to no "
                                       "site. Nothing of it was read.",
                                       address),
                           url,
                           tr("Browse & act did not show this task the document at {}, which belongs to no site. "
                              "Nothing of it was read.",
                              address));
        return tr("Browse & act did not show this task a document that belongs to no site.");
    }
    if (stop.privateAddress) {
        auto shown = AgentEgressPolicy::privateAddressRefusal(url.host(), *stop.privateAddress, true);
        noteRefusedArrival(AgentEgressPolicy::privateAddressRefusal(url.host(), *stop.privateAddress), url, shown);
        return shown;
    }
    if (stop.arrival == AgentArrival::submission && !knows(url) && stop.fromAnotherTab) {
        // Named for the page that sent it, which is not the one that the tab shows.
        noteRefusedArrival(fmt::format("Browse & act did not send a form of a page of {} in another tab to {}: this "
                                       "task has not used that site, and a form cannot wait for the user’s answer. "
                                       "Nothing was sent.",
                                       stop.from, url.host()),
                           url);
        return tr("Browse & act did not send a form of a page of {} in another tab to {}, which the task has not "
                  "used. Nothing was sent.",
                  Host::forDisplay(stop.from), Host::forDisplay(url.host()));
    }
    if (stop.arrival == AgentArrival::submission && !knows(url)) {
        // A form's data cannot wait for an answer and be sent after it.
        auto note = fmt::format("Browse & act did not send the page’s form to {}: this task has not used that site, "
                                "and a form cannot wait for the user’s answer. Nothing was sent.",
                                url.host());
        noteRefusedArrival(std::move(note), url,
                           tr("Browse & act did not send the page’s form to {}: this task has not used that site, and "
                              "a form cannot wait for the user’s answer. Nothing was sent.",
                              url.host()));
        return tr("Browse & act did not send this page’s form to {}, which the task has not used. Nothing was sent.",
                  Host::forDisplay(url.host()));
    }
    // One question for each address of a tab at a time, however often the page tries again meanwhile.
    const auto key = tabID.string() + " " + url.string();
    if (stop.arrival != AgentArrival::submission && askedArrivals_.insert(key).second) {
        const auto tab = services_.tabs.tab(tabID);
        arrivals_.spawn(askToArrive(active->taskID, stop, tabID, tab ? tab->pagesShown : 0));
    }
    return "";
}

void AgentRunner::noteRefusedArrival(std::string note, const URL& url, std::string shown) {
    record({.kind = StepKind::note, .text = shown.empty() ? note : std::move(shown)});
    if (const auto context = auditContext()) {
        try {
            services_.audit.record("navigation", url.string(), false, context, std::nullopt, false);
        } catch (const std::exception&) {
        }
    }
    arrivalNotes_.push_back(std::move(note));
}

Task<> AgentRunner::askToArrive(UUID runID, AgentStop stop, UUID tabID, std::uint64_t page) {
    ++openArrivals_;
    const ScopeExit answered([this, key = tabID.string() + " " + stop.url.string()] {
        askedArrivals_.erase(key);
        if (--openArrivals_ == 0) {
            for (const auto& waiting : std::exchange(waitingForArrivals_, {}))
                waiting.resume();
        }
    });
    // Out of the engine's call, which may not open a tab inside it.
    co_await yield();
    auto tab = services_.tabs.tab(tabID);
    if (!tab)
        co_return;
    const auto& url = stop.url;
    const auto arrival = stop.arrival;
    const auto from = !stop.from.empty()                  ? Host::forDisplay(stop.from)
                      : *tab->url && (*tab->url)->isWeb() ? Host::forDisplay((*tab->url)->host())
                                                          : std::string();
    const auto host = url.host();
    auto decision = ApprovalDecision::once;
    if (!knows(url)) {
        using Way = Approval::Way;
        auto approval = approvalFor(ActionPreview(), *stepNumber, *maxSteps);
        approval.tabTitle = tab->title->empty() ? "Untitled tab" : *tab->title;
        approval.tabURL = *tab->url && (*tab->url)->isWeb() ? Host::forDisplay((*tab->url)->host()) : "empty tab";
        approval.tabSite =
            *tab->url && (*tab->url)->isWeb() ? Host::forDisplay(siteOf((*tab->url)->host())) : "empty tab";
        approval.tabID = tabID;
        approval.address = stop.document.value_or(url).forDisplay();
        if (stop.document)
            approval.addressHost = host;
        approval.way = arrival == AgentArrival::redirect ? Way::redirect
                       : arrival == AgentArrival::newTab ? Way::newTab
                                                         : Way::page;
        approval.from = from;
        approval.fromAnotherTab = stop.fromAnotherTab;
        decision = co_await askApproval(std::move(approval), [this, url] { return !knows(url); });
        cardWentWithTab_ = false;
    }
    tab = services_.tabs.tab(tabID);
    // The answer goes with the tab that asked: once that has closed, it allows nothing.
    if (!tab) {
        record({.kind = StepKind::note,
                .text = tr("The tab closed before you answered, so the task did not go to {}.", host)});
        arrivalNotes_.push_back(fmt::format("The tab closed before the user answered, so the task did not go to {}. "
                                            "Nothing was sent there.",
                                            host));
        co_return;
    }
    if (decision == ApprovalDecision::deny) {
        const auto way = arrival == AgentArrival::redirect ? std::string("The page redirected to")
                         : arrival == AgentArrival::newTab ? std::string("The page opened a tab for")
                         : stop.fromAnotherTab
                             ? fmt::format("A page of {} in another tab sent this task's tab on to", stop.from)
                             : std::string("The page went on to");
        auto note = fmt::format("{} {}, but the user did not allow this task to go to {}. Nothing was sent there.", way,
                                host, host);
        const auto shown =
            arrival == AgentArrival::redirect
                ? tr("The page redirected to {}, but the user did not allow this task to go to {}. Nothing was sent "
                     "there.",
                     host, host)
            : arrival == AgentArrival::newTab
                ? tr("The page opened a tab for {}, but the user did not allow this task to go to {}. Nothing was "
                     "sent there.",
                     host, host)
                : tr("The page went on to {}, but the user did not allow this task to go to {}. Nothing was sent "
                     "there.",
                     host, host);
        noteRefusedArrival(std::move(note), url, shown);
        if (arrival != AgentArrival::newTab)
            tab->lastError.set(
                tr("Browse & act did not open {}: you did not allow it for this task.", Host::forDisplay(host)));
        co_return;
    }
    // The answer is for the page that asked. Once the tab shows another, it would take the tab away from it.
    if (arrival != AgentArrival::newTab && tab->pagesShown != page) {
        const auto now = *tab->url && !(*tab->url)->host().empty() ? (*tab->url)->host() : std::string("another page");
        record({.kind = StepKind::note,
                .text = tr("The tab had moved on to {} before you allowed {}, so it stayed there.", now, host)});
        arrivalNotes_.push_back(fmt::format("The user allowed {} only after the tab had moved on to {}, so the task "
                                            "did not go to {}. Nothing was sent there.",
                                            host, now, host));
        co_return;
    }
    admit(url, runID);
    const auto go = [this, url, tab, arrival] {
        if (arrival == AgentArrival::newTab)
            services_.tabs.openTab(*tab, url);
        else
            services_.tabs.load(url, tab);
    };
    auto note = fmt::format("The page took this task on to {}, which the user allowed.", host);
    // A document that another page made has no address to load anew; that page may show it again.
    if (stop.document) {
        note += fmt::format(" The document that {} made is not shown again by itself.", host);
        record({.kind = StepKind::note, .text = tr("You allowed {} for this task.", host)});
        arrivalNotes_.push_back(std::move(note));
        co_return;
    }
    // What the tab shows now is what the model reads next.
    if (arrival == AgentArrival::newTab || services_.tabs.selectedTab() == tab)
        note += "\n" + co_await services_.agent.summaryAfter(go);
    else
        go();
    record({.kind = StepKind::note, .text = tr("The page took this task on to {}, as you allowed.", host)});
    arrivalNotes_.push_back(std::move(note));
}

Task<bool> AgentRunner::allowsRedirect(URL address, std::string from) {
    if (!reach_)
        co_return true;
    const auto runID = reach_->runID;
    auto approval = approvalFor(services_.agent.pendingPreview.value_or(ActionPreview()), *stepNumber, *maxSteps);
    approval.address = address.forDisplay();
    approval.way = Approval::Way::redirect;
    approval.from = Host::forDisplay(from);
    const auto decision = co_await askApproval(std::move(approval), [this, address] { return !knows(address); });
    cardWentWithTab_ = false;
    if (decision == ApprovalDecision::deny)
        co_return false;
    admit(address, runID);
    co_return true;
}

Task<> AgentRunner::arrivalsAnswered() {
    while (openArrivals_ > 0)
        co_await suspend<void>([this](Continuation<> waiting) { waitingForArrivals_.push_back(std::move(waiting)); });
}

std::vector<std::string> AgentRunner::takeArrivalNotes() {
    return std::exchange(arrivalNotes_, {});
}

void AgentRunner::dropArrivals() {
    if (pendingApproval->has_value() || approval_) {
        approval_.reset();
        pendingApproval.set(std::nullopt);
    }
    waitingCards_.clear();
    arrivals_.cancel();
    askedArrivals_.clear();
    openArrivals_ = 0;
    waitingForArrivals_.clear();
}

Task<AgentRunner::ApprovalDecision> AgentRunner::askApproval(Approval approval, std::function<bool()> isStillNeeded) {
    while (approval_ || pendingApproval->has_value())
        co_await suspend<void>([this](Continuation<> turn) { waitingCards_.push_back(std::move(turn)); });
    // A card whose tab closed while it waited is not shown, and allows nothing.
    if (approval.tabID && !services_.tabs.tab(*approval.tabID)) {
        nextCard();
        cardWentWithTab_ = true;
        co_return ApprovalDecision::deny;
    }
    if (isStillNeeded && !isStillNeeded()) {
        nextCard();
        co_return ApprovalDecision::once;
    }
    statusLabel.set(tr("Waiting for your approval…"));
    pendingApproval.set(std::move(approval));
    const auto decision = co_await suspend<ApprovalDecision>(
        [this](Continuation<ApprovalDecision> continuation) { approval_ = std::move(continuation); });
    pendingApproval.set(std::nullopt);
    nextCard();
    co_return decision;
}

void AgentRunner::nextCard() {
    if (waitingCards_.empty())
        return;
    const auto next = std::move(waitingCards_.front());
    waitingCards_.pop_front();
    next.resume();
}

void AgentRunner::resolveApproval(const UUID& cardID, ApprovalDecision decision) {
    if (*pendingApproval && (*pendingApproval)->id == cardID)
        resolveApproval(decision);
}

void AgentRunner::dropCardsOf(const UUID& tabID) {
    if (*pendingApproval && (*pendingApproval)->tabID == tabID) {
        cardWentWithTab_ = true;
        resolveApproval(ApprovalDecision::deny);
    }
}

void AgentRunner::resolveApproval(ApprovalDecision decision) {
    if (!approval_)
        return;
    const auto continuation = std::move(*approval_);
    approval_.reset();
    pendingApproval.set(std::nullopt);
    continuation.resume(decision);
}

Task<AgentRunner::Pointed> AgentRunner::pointedAt(ToolArguments arguments) {
    const auto ref = arguments.integer("ref");
    if (!ref || *ref < 1)
        co_return Pointed{};
    const auto result = co_await services_.agent.evaluateOnPage(PageObservation::describeScript(*ref));
    if (!result.is_string())
        co_return Pointed{};
    const auto text = result.get<std::string>();
    // The call would do nothing, so nothing is asked.
    if (text == "missing" || text == "stale")
        co_return Pointed{.refusal = fmt::format("No element [{}] on the current page any more. Call observePage to "
                                                 "get fresh refs.",
                                                 *ref)};
    co_return Pointed{.target = PageObservation::parseTarget(text)};
}

std::optional<PageObservation::Element> AgentRunner::observedField(const ToolArguments& arguments) const {
    const auto ref = arguments.integer("ref");
    const auto& observation = services_.agent.lastObservation;
    if (!ref || !observation)
        return std::nullopt;
    const auto found = std::ranges::find(observation->elements, *ref, &PageObservation::Element::ref);
    return found == observation->elements.end() ? std::nullopt : std::optional(*found);
}

std::optional<std::string> AgentRunner::fieldOf(const ToolArguments& arguments) const {
    const auto element = observedField(arguments);
    if (!element)
        return std::nullopt;
    const auto name = element->label && !element->label->empty() ? *element->label : element->text;
    return fmt::format("{} \"{}\"", element->role, name);
}

AgentRunner::Approval AgentRunner::approvalFor(const ActionPreview& preview, int stepNumber, int maxSteps) const {
    const auto tab = services_.tabs.selectedTab();
    const auto url = tab ? *tab->url : std::nullopt;
    // A card names the site that made the document it acts on: an empty window's is the page that filled it.
    const auto made =
        tab && tab->documentSite->kind == DocumentSite::Kind::web ? tab->documentSite->host() : std::string();
    const auto shown = [&](bool asSite) {
        const auto host = !made.empty() ? made : url ? url->host() : std::string();
        if (host.empty())
            return url ? url->forDisplay() : std::string("empty tab");
        return Host::forDisplay(asSite ? siteOf(host) : host);
    };
    return {
        .preview = preview,
        .stepNumber = stepNumber,
        .maxSteps = maxSteps,
        .tabTitle = tab && !tab->title->empty() ? *tab->title : "Untitled tab",
        .tabURL = shown(false),
        .tabSite = shown(true),
        .tabID = tab ? std::optional(tab->id) : std::nullopt,
    };
}

AgentRunner::Outcome AgentRunner::refusedBeforeAsking(const ActionPreview& preview, std::string reason) {
    if (const auto context = auditContext()) {
        try {
            services_.audit.record(preview.action, preview.dataInvolved, false, context, reason, false);
        } catch (const std::exception&) {
            AppLog::persistence.failure("agentAuditRecord");
        }
    }
    return {std::move(reason), false};
}

AgentRunner::~AgentRunner() {
    // The window closes: its task ends here, and the log says so now rather than at the next start.
    if (*isRunning)
        mark(Marker::stopped, fmt::format("Stopped as its window closed, after {}.",
                                          Text::counted(*stepNumber, "tool call", "tool calls")));
}

void AgentRunner::stop() {
    if (*isRunning) {
        record({.kind = StepKind::note, .text = "Stopped by you."});
        // A page's question has no call to answer.
        if (const auto waiting = *pendingApproval; waiting && !waiting->preview.action.empty())
            record({.kind = StepKind::toolResult, .name = waiting->preview.action, .text = "Cancelled by user."});
        mark(Marker::stopped,
             fmt::format("Stopped by you after {}.", Text::counted(*stepNumber, "tool call", "tool calls")));
        end("Stopped");
    }
    approval_.reset();
    pendingApproval.set(std::nullopt);
    dropArrivals();
    if (!runs->empty())
        AgentEgressPolicy::deactivate(runs->back().id);
    services_.tabs.noteAgentTasksChanged();
    services_.agent.taskID.reset();
    // Cancelling destroys the loop where it waits, so nothing it was about to do happens.
    tasks_.cancel();
    services_.llm.stop();
    isRunning.set(false);
    statusLabel.set("");
}

void AgentRunner::reset() {
    stop();
    runs.set({});
    stepNumber.set(0);
    statusLabel.set("");
}

std::optional<UUID> AgentRunner::currentRunID() const {
    if (!*isRunning || runs->empty())
        return std::nullopt;
    return runs->back().id;
}

std::optional<AgentRunner::Run>
AgentRunner::runForMessage(std::size_t index, const std::vector<AssistantViewModel::Message>& messages) const {
    for (const auto& run : *runs) {
        if (run.goalMessageIndex != index)
            continue;
        if (index < messages.size() && messages[index].role == ChatTurn::Role::user && messages[index].text == run.goal)
            return run;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<AgentRunner::Step> AgentRunner::steps() const {
    return runs->empty() ? std::vector<Step>{} : runs->back().steps;
}

void AgentRunner::record(Step step) {
    if (runs->empty())
        return;
    runs.update([&](auto& list) { list.back().steps.push_back(std::move(step)); });
}

void AgentRunner::end(std::string ending) {
    if (!runs->empty())
        runs.update([&](auto& list) { list.back().ending = std::move(ending); });
}

std::optional<AgentAuditService::TaskContext> AgentRunner::auditContext() const {
    if (runs->empty())
        return std::nullopt;
    const auto& run = runs->back();
    const auto tab = services_.tabs.selectedTab();
    return AgentAuditService::TaskContext{
        .taskID = run.id,
        .goal = run.goal,
        .source = "agent",
        .tabTitle = tab && !tab->title->empty() ? std::optional(*tab->title) : std::nullopt,
        .tabURL = tab && *tab->url ? std::optional((*tab->url)->string()) : std::nullopt,
        .isPrivate = isPrivateNow(),
    };
}

void AgentRunner::mark(Marker marker, std::string outcome) {
    const auto context = auditContext();
    if (!context)
        return;
    try {
        services_.audit.record(AgentAuditService::actionOf(marker), context->goal.value_or(""), true, context,
                               std::move(outcome));
    } catch (const std::exception&) {
        AppLog::persistence.failure("agentAuditRecord");
    }
}

std::vector<std::string> AgentRunner::noteBlockedNavigations() {
    if (runs->empty())
        return {};
    const auto run = runs->back();
    std::vector<std::string> messages;
    for (const auto& blocked : AgentEgressPolicy::takeBlocked(run.id)) {
        auto message = AgentEgressPolicy::blockedMessage(blocked, run.policy);
        record({.kind = StepKind::note, .text = message});
        if (const auto context = auditContext()) {
            try {
                services_.audit.record("navigation", blocked.url.string(), false, context, std::nullopt, false);
            } catch (const std::exception&) {
            }
        }
        messages.push_back(std::move(message));
    }
    return messages;
}

void AgentRunner::finish(std::string text, bool isPrivate) {
    services_.assistant.append({.role = ChatTurn::Role::assistant, .text = std::move(text), .isPrivate = isPrivate});
}

} // namespace Harnwick
