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
    services_.agent.taskID = runID;
    tasks_.spawn(loop(runID, trimmed, isPrivate));
}

Task<> AgentRunner::loop(UUID runID, std::string goal, bool isPrivate) {
    // However the task ends, also when it is cancelled where it waits, it clears only what is its own.
    const ScopeExit cleanUp([this, runID] {
        AgentEgressPolicy::deactivate(runID);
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
        statusLabel.set(*stepNumber == 0 ? "Planning…" : "Thinking about the result…");

        const auto tab = services_.tabs.selectedTab();
        const auto host = tab && *tab->url && !(*tab->url)->host().empty() ? (*tab->url)->host() : "empty tab";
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
    statusLabel.set("Running " + call.name + "…");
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
        statusLabel.set("Thinking about the result…");
        co_return Outcome{std::move(text), false};
    }

    auto [output, succeeded] = co_await execute(call, runID);

    if (auto moved = keepToTaskTab(runID))
        output += "\n" + *moved;
    const auto blocked = noteBlockedNavigations();
    if (!blocked.empty())
        output += "\n" + Text::join(blocked, "\n");
    lastCall_ = LastCall{key, output, succeeded};
    AppLog::ai.info(fmt::format("Agent tool completed success={}", succeeded));
    AgentTrace::write(fmt::format("result ok={} steps={}", succeeded, steps().size() + 1));
    record({.kind = StepKind::toolResult, .name = call.name, .text = output, .succeeded = succeeded});
    if (call.name == "screenshot" && succeeded && services_.agent.lastScreenshot)
        record({.kind = StepKind::screenshot, .name = call.name, .image = *services_.agent.lastScreenshot});
    statusLabel.set("Thinking about the result…");
    co_return Outcome{std::move(output), succeeded};
}

std::optional<std::string> AgentRunner::keepToTaskTab(const UUID& runID) {
    auto active = AgentEgressPolicy::active(runID);
    const auto tab = services_.tabs.selectedTab();
    if (!active || !tab || tab->id == active->tabID)
        return std::nullopt;
    // The task follows the tabs that it opens or switches to, but never onto a site that it may not use.
    if (const auto url = *tab->url; !url || active->policy.decision(*url).isAllowed()) {
        active->tabID = tab->id;
        AgentEgressPolicy::activate(*active);
        return std::nullopt;
    }
    const auto own = services_.tabs.tab(active->tabID);
    if (own)
        services_.tabs.select(own);
    const auto& shown = **tab->url;
    return fmt::format("The selected tab shows {}, which this task may not use, so the task {}.",
                       shown.host().empty() ? shown.string() : shown.host(),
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
        allowed = decision != ApprovalDecision::deny;
        if (decision == ApprovalDecision::task && reach_ && reach_->runID == runID)
            reach_->sites.insert(siteOf(destination->host()));
    }
    if (allowed && preview.isSensitive) {
        std::optional<std::string> target;
        try {
            if (call.name == "click")
                target = co_await describeClickTarget(preview.arguments);
            else if (call.name == "type")
                target = fieldOf(preview.arguments);
            // The page tools refuse such a field whatever the answer, so the text is not shown to be allowed.
            if (call.name == "type" && target && observedField(preview.arguments)->sensitive.value_or(false))
                co_return refusedBeforeAsking(preview, std::string(sensitiveFieldRefusal));
        } catch (const HarnwickError&) {
            throw;
        } catch (const std::exception& error) {
            // The page refuses the scripts that would act, so there is nothing to ask about.
            co_return refusedBeforeAsking(preview, error.what());
        }
        const bool hasWord =
            ToolRegistry::containsSensitiveName(preview.action + " " + preview.arguments.significantText());
        // An element pressed by name cannot be described first, so it is always asked for.
        const bool alwaysAsks = hasWord || call.name == "clickElement" ||
                                (call.name == "click" && target && isIrreversibleControl(*target));
        if (alwaysAsks || !services_.grant.isAllowed(runID)) {
            const auto tab = services_.tabs.selectedTab();
            auto approval = approvalFor(preview, *stepNumber, *maxSteps);
            approval.target = target;
            approval.alwaysAsks = alwaysAsks;
            const auto decision = co_await askApproval(std::move(approval));
            allowed = decision != ApprovalDecision::deny;
            const auto now = services_.tabs.selectedTab();
            if (decision == ApprovalDecision::task)
                services_.grant.allow(runID, now ? std::optional(now->id) : std::nullopt);
            // The action must meet the page the user was shown.
            if (tab)
                services_.agent.approvedPage = BrowserAgent::ApprovedPage{tab->id, *tab->url};
        } else if (const auto tab = services_.tabs.selectedTab()) {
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

std::optional<URL> AgentRunner::unfamiliarDestination(const ToolCallRequest& call, const UUID& runID) const {
    if ((call.name != "openURL" && call.name != "fetchPage") || !reach_ || reach_->runID != runID)
        return std::nullopt;
    // A task kept to its sites reaches no other; the tool refuses what the policy does.
    const auto active = AgentEgressPolicy::active(runID);
    if (!active || active->policy.defaultAction != AgentEgressPolicy::Action::allow)
        return std::nullopt;
    const auto arguments = ToolArguments::read(call.argumentsJSON);
    const auto text = arguments ? arguments->text("url") : std::nullopt;
    const auto url = text ? URLValidator::url(*text) : std::nullopt;
    if (!url || url->host().empty() || !active->policy.decision(*url).isAllowed() ||
        reach_->sites.contains(siteOf(url->host())))
        return std::nullopt;
    return url;
}

Task<AgentRunner::ApprovalDecision> AgentRunner::askApproval(Approval approval) {
    statusLabel.set("Waiting for your approval…");
    pendingApproval.set(std::move(approval));
    const auto decision = co_await suspend<ApprovalDecision>(
        [this](Continuation<ApprovalDecision> continuation) { approval_ = std::move(continuation); });
    pendingApproval.set(std::nullopt);
    co_return decision;
}

void AgentRunner::resolveApproval(ApprovalDecision decision) {
    if (!approval_)
        return;
    const auto continuation = std::move(*approval_);
    approval_.reset();
    pendingApproval.set(std::nullopt);
    continuation.resume(decision);
}

Task<std::optional<std::string>> AgentRunner::describeClickTarget(ToolArguments arguments) {
    const auto ref = arguments.integer("ref");
    if (!ref || *ref < 1)
        co_return std::nullopt;
    try {
        const auto result = co_await services_.tabs.evaluateBundledJavaScript(PageObservation::describeScript(*ref));
        if (!result.is_string())
            co_return std::nullopt;
        const auto target = PageObservation::parseTarget(result.get<std::string>());
        if (!target)
            co_return std::nullopt;
        co_return fmt::format("{} \"{}\"", target->tag, target->text);
    } catch (const HarnwickError&) {
        co_return std::nullopt;
    }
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
    return {
        .preview = preview,
        .stepNumber = stepNumber,
        .maxSteps = maxSteps,
        .tabTitle = tab && !tab->title->empty() ? *tab->title : "Untitled tab",
        .tabURL = tab && *tab->url
                      ? ((*tab->url)->host().empty() ? (*tab->url)->string() : Host::forDisplay((*tab->url)->host()))
                      : "empty tab",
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
        if (const auto waiting = *pendingApproval)
            record({.kind = StepKind::toolResult, .name = waiting->preview.action, .text = "Cancelled by user."});
        mark(Marker::stopped,
             fmt::format("Stopped by you after {}.", Text::counted(*stepNumber, "tool call", "tool calls")));
        end("Stopped");
    }
    approval_.reset();
    pendingApproval.set(std::nullopt);
    if (!runs->empty())
        AgentEgressPolicy::deactivate(runs->back().id);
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
