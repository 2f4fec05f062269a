#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Supervision/AgentAuditService.h"
#include "Features/Supervision/CaptchaPauseService.h"
#include "Features/Supervision/FormAssistant.h"
#include "Features/Supervision/TaskScopedAgentGrant.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using Context = AgentAuditService::TaskContext;

TEST(TaskScopedAgentGrant, AllowsOnlyItsOwnTaskForTenMinutesAndUntilItsTabCloses) {
    auto now = Date::fromUnixTime(1'000'000);
    TaskScopedAgentGrant grant([&now] { return now; });
    const auto task = UUID::generate(), later = UUID::generate(), tab = UUID::generate();
    EXPECT_FALSE(grant.isAllowed(task));

    grant.allow(task, tab);
    EXPECT_TRUE(grant.isAllowed(task));
    EXPECT_FALSE(grant.isAllowed(later)) << "an allowance for one task must not cover the next";
    now = now + std::chrono::seconds(599);
    EXPECT_TRUE(grant.isAllowed(task));
    now = now + std::chrono::seconds(1);
    EXPECT_FALSE(grant.isAllowed(task));
    EXPECT_EQ(*grant.expiresAt, std::nullopt);

    grant.allow(task, tab);
    grant.noteTabClosed(UUID::generate());
    EXPECT_TRUE(grant.isAllowed(task));
    grant.noteTabClosed(tab);
    EXPECT_FALSE(grant.isAllowed(task));
    EXPECT_EQ(*grant.taskID, task);

    grant.allow(task, tab);
    grant.beginTask(tab);
    EXPECT_FALSE(grant.isAllowed(task));
    EXPECT_NE(*grant.taskID, task);
}

TEST(FormAssistant, NeverFillsSensitiveNames) {
    for (const auto* name : {"password", "user_password", "card_number", "cc-exp", "SSN", "bank", "iban", "cvv",
                             "hidden_token", "medical"}) {
        EXPECT_TRUE(FormAssistant::isSensitiveName(name)) << name;
    }
    for (const auto* name : {"email", "q", "city"})
        EXPECT_FALSE(FormAssistant::isSensitiveName(name)) << name;
    // The fill script itself refuses fields the name does not give away, such as a password named "pw".
    const auto script = FormAssistant::fillScript("pw", "x\"); alert(1); //");
    EXPECT_THAT(script, testing::HasSubstr(R"(formFill("pw", "x\"); alert(1); //"))"));
    EXPECT_THAT(script, testing::HasSubstr(R"(type === "password" || type === "hidden")"));
}

TEST(CaptchaPauseService, PausesOnChallengePagesOnly) {
    const std::string longText(1'200, 'a');
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"Just a moment...", "", true},
        {"Attention Required! | Shop", longText, true},
        {"Shop", "Please verify you are human to continue.", true},
        {"Shop", "Tick the box: I'm not a robot", true},
        {"Shop", longText + " captcha", false},
        {"Robots in history", "A robot is a machine.", false},
    };
    for (const auto& [title, text, paused] : cases)
        EXPECT_EQ(CaptchaPauseService::isChallengePage(title, text), paused) << title;
    CaptchaPauseService service;
    service.evaluate("Just a moment...", "");
    service.evaluate("Shop", "Welcome");
    EXPECT_TRUE(*service.isPaused) << "only the user lifts the pause";
}

class AgentAudit : public testing::Test {
protected:
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    AgentAuditService audit{store, settings};

    void start(const UUID& task, std::string goal, bool isPrivate = false) {
        audit.record("task.started", goal, true,
                     Context{.taskID = task, .goal = goal, .source = "agent", .isPrivate = isPrivate}, "Sites: any");
    }
};

TEST_F(AgentAudit, GroupsATasksRowsByItsMarkers) {
    const auto first = UUID::generate(), second = UUID::generate();
    start(first, "Find the ferry fare");
    audit.record("click", R"({"ref":3})", false, Context{.taskID = first, .source = "agent"}, "Cancelled by user.",
                 false);
    audit.record("navigation", "https://example.com/", false, Context{.taskID = first, .source = "agent"});
    audit.record("task.finished", "", true, Context{.taskID = first, .source = "agent"}, "Done.");
    start(second, "Buy socks", true);
    audit.record("type", R"({"text":"my secret"})", true,
                 Context{.taskID = second, .source = "agent", .isPrivate = true});

    const auto tasks = audit.tasks(50);
    ASSERT_EQ(tasks.size(), 2U);
    EXPECT_EQ(tasks[0].title, "Private task");
    EXPECT_EQ(tasks[0].state, "Running");
    EXPECT_EQ(tasks[1].title, "Find the ferry fare");
    EXPECT_EQ(tasks[1].state, "Finished");
    EXPECT_EQ(tasks[1].steps.size(), 2U);
    EXPECT_EQ(tasks[1].blockedSteps, 2U);
    for (const auto& row : audit.events(10)) {
        if (row.taskID == second) {
            EXPECT_EQ(row.detail, "") << row.action;
            EXPECT_EQ(row.goal, std::nullopt);
        }
    }

    // The open private task is closed once, at the next start.
    EXPECT_EQ(audit.closeInterruptedTasks(), 1U);
    EXPECT_EQ(audit.closeInterruptedTasks(), 0U);
    EXPECT_EQ(audit.tasks(50)[0].state, "Interrupted");
    EXPECT_EQ(audit.events(1)[0].detail, "") << "a private task's row keeps no text";
    EXPECT_EQ(AgentAuditService::interruptedDetail(1), "Harnwick quit before this task finished; 1 tool call had run.");
    EXPECT_EQ(AgentAuditService::interruptedDetail(3),
              "Harnwick quit before this task finished; 3 tool calls had run.");

    audit.clear();
    EXPECT_THAT(audit.tasks(50), testing::IsEmpty());
}

TEST_F(AgentAudit, WritesNothingWhileTheLogIsOff) {
    settings.agentAuditLogEnabled.set(false);
    start(UUID::generate(), "Anything");
    EXPECT_THAT(audit.events(10), testing::IsEmpty());
}

} // namespace
} // namespace Harnwick
