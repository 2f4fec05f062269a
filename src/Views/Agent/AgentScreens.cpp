#include "Environment/AppEnvironment.h"
#include "Features/Agent/AgentWording.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Agent/AgentViews.h"
#include "Views/Agent/Resources.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::size_t timelineLength = 50;

std::vector<AgentAuditService::TimelineTask> timeline(AgentAuditService& audit) {
    try {
        return audit.tasks(timelineLength);
    } catch (const std::exception&) {
        return {};
    }
}

View TaskRow(const AgentAuditService::TimelineTask& task) {
    std::vector<View> steps;
    for (const auto& step : task.steps) {
        const auto line = AgentWording::withHiddenShown(AgentWording::logLine(step.action, step.detail));
        steps.push_back(Footnote(step.allowed ? line : tr("{} (blocked)", line)).margin(0, 6));
    }
    // The state is kept in the log's own words.
    const auto count = static_cast<std::int64_t>(task.steps.size());
    const auto title = tr(Plural{"{} — {}, {} step, {} blocked", "{} — {}, {} steps, {} blocked", count}, task.title,
                          tr(task.state), Text::grouped(count), task.blockedSteps);
    return Disclosure(title, {std::move(steps)});
}

Task<> runByHand(AppEnvironment& env, ActionPreview preview, bool allowed, Binding<std::string> result) {
    const auto outcome = co_await env.agent.execution.executeReportingOutcome(
        preview, allowed, AgentAuditService::TaskContext::workbench(env.isBrowsingPrivately()));
    result.set(outcome.first);
}

Task<> fill(AppEnvironment& env, std::string name, std::string value, Binding<std::string> result) {
    try {
        const auto status = co_await FormAssistant::apply(name, value, env.tabs);
        result.set(status == "ok" ? "Filled " + name + "." : "Not filled (" + status + ").");
    } catch (const std::exception& error) {
        result.set(error.what());
    }
}

} // namespace

View AgentTimelineList(AppEnvironment& env) {
    const auto revision = makeState<int>(0);
    const auto tasks = [&env, revision] {
        (void)revision.get();
        return timeline(env.agent.audit);
    };
    const auto asks = makeState<bool>(false);
    const auto question = [&env, revision] {
        return Alert{.title = tr("Delete the whole agent log?"),
                     .buttons = {{.title = tr("Cancel"), .role = AlertButton::Role::cancel},
                                 {.title = tr("Delete"),
                                  .action =
                                      [&env, revision] {
                                          try {
                                              env.agent.audit.clear();
                                          } catch (const std::exception&) {
                                          }
                                          revision.set(revision.get() + 1);
                                      },
                                  .role = AlertButton::Role::destructive}}};
    };
    // Within a form or a small panel, which give it no more height than it asks for: no scrolling page of its own.
    const auto empty =
        VStack(
            6,
            {Icon(Symbol("list.bullet.rectangle"), 48).style("dim-label").margin({.bottom = 6}),
             Label(tr("No agent tasks"), {.isCentered = true}).style("title-4"),
             Label(tr("Tasks of Browse & act appear here with their steps."), {.isCentered = true}).style("dim-label")})
            .margin(18)
            .visible([tasks] { return tasks().empty(); });
    return VStack(8, {HStack(8, {Heading(tr("Agent Timeline")).expandWidth(),
                                 Button(tr("Clear log"), [asks] { asks.set(true); }).enabled([tasks] {
                                     return !tasks().empty();
                                 })}),
                      empty, ForEach(tasks, TaskRow)})
        .alert(asks, question);
}

View AgentTimelinePanel(AppEnvironment& env) {
    useStyleSheet(Resources::Agent_css());
    const auto content =
        VStack(8, {Scroll(AgentTimelineList(env)).expand(),
                   Button(tr("Close"), [&env] { env.showAgentTimeline.set(false); }).align(Align::end)})
            .margin(12);
    return VStack(0, {content})
        .style("agent-timeline")
        .minimumSize({.width = 380, .height = 420})
        .margin(12)
        .align(Align::end, Align::end)
        .spokenAs(tr("Timeline panel"));
}

View AgentAuditLogView(AppEnvironment& env) {
    return Form("Agent Log", {Section("", {AgentTimelineList(env).margin(6)},
                                      "Each tool call of a task is logged on this computer with its decision. Private "
                                      "windows keep only the action and the decision.")});
}

View AgentWorkbenchView(AppEnvironment& env) {
    auto& settings = env.settings;
    auto& agent = env.agent;
    const auto names = [&agent] {
        std::vector<std::string> names;
        for (const auto& [name, tool] : agent.browserAgent.registry().tools())
            names.push_back(name);
        return names;
    };
    const auto chosen = makeState<int>(0);
    const auto arguments = makeState<std::string>("{}");
    const auto preview = makeState<std::optional<ActionPreview>>();
    const auto message = makeState<std::string>();
    const auto tasks = makeTasks();
    const auto propose = [&agent, names, chosen, arguments, preview, message] {
        const auto all = names();
        const auto index = static_cast<std::size_t>(std::max(chosen.get(), 0));
        try {
            preview.set(agent.browserAgent.propose({all.at(std::min(index, all.size() - 1)), arguments.get()}));
            message.set("");
        } catch (const std::exception& error) {
            preview.set(std::nullopt);
            message.set(error.what());
        }
    };
    const auto decide = [&env, tasks, preview, message](bool allowed) {
        if (const auto proposed = preview.get()) {
            tasks->spawn(runByHand(env, *proposed, allowed, message));
            preview.set(std::nullopt);
        }
    };
    const auto shownPreview = [preview] {
        const auto proposed = preview.get();
        if (!proposed)
            return std::string();
        return fmt::format("{}: {}\nArguments: {}{}", proposed->action, proposed->reason,
                           proposed->dataInvolved.empty() ? "{}" : proposed->dataInvolved,
                           proposed->isSensitive ? "\nThis action needs your confirmation." : "");
    };
    const auto scopeDetail = [&settings] { return std::string(detailOf(*settings.agentEgressScope)); };
    return Form("Agent",
                {Section("Sites of a task", {Picker("Task sites", choicesOf(settings.agentEgressScope), scopeDetail)}),
                 Section("Website interaction",
                         {Label([&agent] {
                              return *agent.injection.isFrozen
                                         ? "Frozen: a page given to the assistant held instructions for it. Clicking, "
                                           "typing and scrolling stay refused until you resume."
                                         : "Not frozen.";
                          }),
                          Button("Resume", [&agent] { agent.injection.resume(); }).visible([&agent] {
                              return *agent.injection.isFrozen;
                          })}),
                 Section("Run one tool",
                         {DropDown("Tool", {names(), chosen}),
                          FieldRow("Arguments (JSON)", arguments, {.isLiteral = true}), Button("Preview", propose),
                          Label(shownPreview, {.isSelectable = true}).spokenAs("Preview").visible([preview] {
                              return preview.get().has_value();
                          }),
                          HStack(8, {Button("Allow once", [decide] { decide(true); }),
                                     Button("Deny", [decide] { decide(false); })})
                              .visible([preview] { return preview.get().has_value(); }),
                          Label(message, {.isSelectable = true}).spokenAs("Result").visible([message] {
                              return !message.get().empty();
                          })},
                         "The tool runs in the selected tab at your permission level, and the call is logged.")})
        .keep(tasks);
}

View FormAssistantView(AppEnvironment& env) {
    const auto fields = makeState<std::vector<PageFormField>>();
    const auto result = makeState<std::string>();
    const auto tasks = makeTasks();
    const auto read = [&env, fields, result]() -> Task<> {
        const auto tab = env.tabs.selectedTab();
        auto page = co_await env.tabs.extractContent(tab);
        if (!page)
            page = *tab->extractedContent;
        fields.set(page ? page->forms : std::vector<PageFormField>{});
        result.set(page ? "" : "This page could not be read.");
    };
    const auto row = [&env, tasks, result](const PageFormField& field) {
        const auto value = makeState<std::string>();
        const auto confirming = makeState<bool>(false);
        const auto name = field.name;
        const auto title = field.label.empty() ? field.name : field.label + " (" + field.name + ")";
        if (field.isSensitive || FormAssistant::isSensitiveName(field.name) || field.type == "password" ||
            field.type == "hidden")
            return Row(title, {.subtitle = "Sensitive fields are never filled."});
        const auto question = [&env, tasks, result, value, name] {
            return Alert{.title = "Fill “" + name + "”?",
                         .message = "The field gets the value you typed. Nothing is submitted.",
                         .buttons = {{.title = "Cancel", .role = AlertButton::Role::cancel},
                                     {.title = "Fill",
                                      .action = [&env, tasks, result, value,
                                                 name] { tasks->spawn(fill(env, name, value.get(), result)); },
                                      .role = AlertButton::Role::suggested}}};
        };
        return VStack(4, {FieldRow(title, value), Button("Fill", [confirming] { confirming.set(true); })})
            .alert(confirming, question);
    };
    return Form("Form Assistant",
                {Section("Fields of the selected page",
                         {Button("Read the page", [tasks, read] { tasks->spawn(read()); }),
                          ForEach([fields] { return fields.get(); }, row),
                          Label(result, {.isSelectable = true}).spokenAs("Form result").visible([result] {
                              return !result.get().empty();
                          })},
                         "Passwords, card, bank and hidden fields are never filled, and no form is "
                         "submitted.")})
        .keep(tasks);
}

} // namespace Harnwick
