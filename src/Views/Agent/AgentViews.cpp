#include "Views/Agent/AgentViews.h"

#include "Environment/AppEnvironment.h"
#include "Features/Agent/AgentWording.h"
#include "Platform/Text/Localization.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Agent/Resources.h"

namespace Harnwick {

using namespace UI;

namespace {

using Runner = AgentRunner;

std::optional<Runner::Run> runOf(const Runner& runner, const UUID& id) {
    for (const auto& run : *runner.runs) {
        if (run.id == id)
            return run;
    }
    return std::nullopt;
}

/// Enough of an argument or a result to read, however long the model or the page made it.
constexpr std::size_t detailCharacters = 600;

View StepRow(const Runner::Step& step) {
    using AgentWording::withHiddenShown;
    if (step.kind == Runner::StepKind::screenshot) {
        return Disclosure(AgentWording::stepTitle(step),
                          {Picture(std::string(step.image.begin(), step.image.end()), {320, 200}).margin(6)});
    }
    if (step.kind == Runner::StepKind::note)
        return Footnote(withHiddenShown(AgentWording::shortened(AgentWording::forPerson(step.text), detailCharacters)))
            .margin(0, 6);
    const auto detail = step.kind == Runner::StepKind::toolResult ? AgentWording::forPerson(step.text) : step.text;
    return Disclosure(withHiddenShown(AgentWording::stepTitle(step)),
                      {Label(detail.empty() ? "{}" : withHiddenShown(AgentWording::shortened(detail, detailCharacters)),
                             {.isSelectable = true})
                           .margin(6)});
}

bool isCurrent(const Runner& runner, const UUID& id) {
    return runner.currentRunID() == id;
}

} // namespace

View AgentApprovalCard(AppEnvironment& env) {
    useStyleSheet(Resources::Agent_css());
    auto& runner = env.agent.runner;
    const auto approval = [&runner] { return *runner.pendingApproval; };
    return VStack(
        0, {Switch(approval, [&runner](const std::optional<Runner::Approval>& pending) {
            if (!pending)
                return View();
            const auto question = AgentWording::approval(*pending);
            std::vector<View> rows{Heading(question.title)};
            for (const auto& sentence : question.sentences)
                rows.push_back(Label(sentence));
            if (question.address) {
                // Whole and as it is, however long: what is in it goes to the site.
                rows.push_back(Footnote(tr("Address")));
                auto box = Scroll(Label(*question.address, {.isSelectable = true, .breaksAnywhere = true}).margin(6),
                                  {.fitsContentUpTo = 120})
                               .style("agent-address");
                // A long one shows a few lines of itself, and scrolls for the rest.
                constexpr std::size_t longAddress = 120;
                if (Text::isLongerThan(*question.address, longAddress))
                    box = box.minimumSize({.height = 104});
                rows.push_back(std::move(box));
            }
            for (const auto& caution : question.cautions)
                rows.push_back(Label(caution));
            // Nothing in the page's title may turn the site's name around.
            rows.push_back(Footnote(tr("Step {} of {} · {} · {}", pending->stepNumber, pending->maxSteps,
                                       AgentWording::withHiddenShown(AgentWording::shortened(pending->tabTitle, 60)),
                                       AgentWording::hostInText(AgentWording::shortened(pending->tabURL, 60)))));
            // Deny comes first and takes the focus, so that Return never allows by chance. Each answers this card
            // alone: a press that comes as another takes its place answers nothing.
            const auto answer = [&runner, card = pending->id](Runner::ApprovalDecision decision) {
                return [&runner, card, decision] { runner.resolveApproval(card, decision); };
            };
            std::vector<View> buttons{Button(tr("Deny"), answer(Runner::ApprovalDecision::deny)).autofocus(),
                                      Button(tr("Allow once"), answer(Runner::ApprovalDecision::once))
                                          .style("suggested-action")
                                          .refusesFocus()};
            // Allowing where a page or a redirect leads makes that site the task's; there is no more to allow.
            if (!pending->alwaysAsks && pending->way == Runner::Approval::Way::call)
                buttons.push_back(
                    Button(tr("Allow for this task"), answer(Runner::ApprovalDecision::task)).refusesFocus());
            rows.push_back(Wrap(6, {std::move(buttons)}));
            return VStack(0, {VStack(6, {std::move(rows)}).margin(12)})
                .style("card")
                .margin(6)
                .spokenAs(tr("Approval needed"))
                .scrollsIntoView([] { return true; });
        })});
}

View AgentActivityView(AppEnvironment& env, UUID runID) {
    auto& runner = env.agent.runner;
    const auto steps = [&runner, runID] {
        const auto run = runOf(runner, runID);
        return run ? run->steps : std::vector<Runner::Step>{};
    };
    const auto status = HStack(8, {Spinner(), Footnote([&runner] { return *runner.statusLabel; }).expandWidth(),
                                   Button(tr("Stop"), [&runner] { runner.stop(); }).identifier("agent.stop")})
                            .visible([&runner, runID] { return isCurrent(runner, runID); });
    const auto card = When([&runner, runID] { return isCurrent(runner, runID) && runner.pendingApproval->has_value(); },
                           [&env] { return AgentApprovalCard(env); });
    return VStack(4, {ForEach(steps, StepRow), card, status})
        .style("agent-activity")
        .spokenAs(tr("Agent activity"))
        .margin({.leading = 12});
}

View AgentTaskDock(AppEnvironment& env) {
    auto& runner = env.agent.runner;
    const auto shown = [&env, &runner]() -> std::optional<Runner::Run> {
        if (runner.runs->empty())
            return std::nullopt;
        const auto& run = runner.runs->back();
        if (!*runner.isRunning && *env.agentDockDismissedRunID == run.id)
            return std::nullopt;
        return run;
    };
    const auto status = [&runner, shown] {
        const auto run = shown();
        if (!run)
            return std::string();
        if (*runner.isRunning)
            return *runner.statusLabel;
        // Kept in the words that the log has for it.
        return tr(run->ending.value_or("Finished"));
    };
    const auto count = [&runner] { return tr("{} of {}", *runner.stepNumber, *runner.maxSteps); };
    const auto goal = [shown] { return shown() ? shown()->goal : std::string(); };
    const auto line = HStack(
        8,
        {Icon(Symbol("wand.and.stars")), VStack(2, {Label(goal, {.lines = 1}), Footnote(status)}).expandWidth(),
         Footnote(count).identifier("agent.steps"), Button(tr("Timeline"), [&env] { env.showAgentTimeline.set(true); }),
         Button(tr("Stop"), [&runner] { runner.stop(); }).visible([&runner] { return *runner.isRunning; }),
         Button(tr("Dismiss"), [&env, shown] {
             if (const auto run = shown())
                 env.agentDockDismissedRunID.set(run->id);
         }).visible([&runner] { return !*runner.isRunning; })});
    const auto card = When([&env, &runner] { return !*env.showAssistant && runner.pendingApproval->has_value(); },
                           [&env] { return AgentApprovalCard(env); });
    return VStack(4, {line, card}).style("banner banner-info").spokenAs(tr("Agent task")).visible([shown] {
        return shown().has_value();
    });
}

} // namespace Harnwick
