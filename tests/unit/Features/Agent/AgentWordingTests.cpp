#include "Features/Agent/AgentWording.h"
#include "Features/Agent/ToolRegistry.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

AgentRunner::Approval approvalOf(std::string tool, std::string arguments, std::optional<std::string> target = {},
                                 bool alwaysAsks = false) {
    const ToolRegistry registry;
    return {.preview = registry.validate({std::move(tool), std::move(arguments)}, AgentPermissionLevel::assisted),
            .stepNumber = 2,
            .maxSteps = 10,
            .tabTitle = "Shop",
            .tabURL = "shop.example",
            .target = std::move(target),
            .alwaysAsks = alwaysAsks};
}

TEST(AgentWording, AsksInPlainWordsWhatWillHappenAndWhere) {
    using Question = AgentWording::Question;
    const std::pair<AgentRunner::Approval, Question> cases[] = {
        {approvalOf("type", R"({"ref":2,"text":"hunter2"})", R"(textbox "Email")"),
         {"Type into the field “Email”?",
          {"The agent will type “hunter2” into it on shop.example.", "It will not submit the form."}}},
        {approvalOf("type", R"({"ref":2,"text":"rain","submit":true})", R"(searchbox "")"),
         {"Type into the search field?",
          {"The agent will type “rain” into it on shop.example.",
           "Then it will submit the form, as pressing Enter would."}}},
        // Without an observation that names the field, the ref is all there is.
        {approvalOf("type", R"({"ref":7,"text":"x"})"),
         {"Type into element 7?",
          {"The agent will type “x” into it on shop.example.", "It will not submit the form."}}},
        {approvalOf("click", R"({"ref":3})", R"(button "Place your order")", true),
         {"Click the button “Place your order”?",
          {"The agent will click it on shop.example.",
           "This may buy, send, delete or change an account, so it is asked every time."}}},
        {approvalOf("click", R"({"ref":1})", R"(a "Docs")"),
         {"Click the link “Docs”?", {"The agent will click it on shop.example."}}},
        {approvalOf("closeTab", ""), {"Close this tab?", {"The agent will close the tab “Shop”."}}},
        // Where a link or a form leads to another site, the card names it.
        {[] {
             auto approval = approvalOf("click", R"({"ref":1})", R"(a "Next page")");
             approval.leadsTo = "evil.example";
             return approval;
         }(),
         {"Click the link “Next page”?", {"The agent will click it on shop.example. It leads to evil.example."}}},
        {[] {
             auto approval = approvalOf("type", R"({"ref":2,"text":"rain","submit":true})", R"(textbox "Coupon")");
             approval.leadsTo = "evil.example";
             return approval;
         }(),
         {"Type into the field “Coupon”?",
          {"The agent will type “rain” into it on shop.example.",
           "Then it will submit the form to evil.example, as pressing Enter would."}}},
        // What a page or a redirect does asks about the site that it leads to, with the whole address.
        {[] {
             auto approval = approvalOf("fetchPage", R"({"url":"https://shop.example/go"})");
             approval.way = AgentRunner::Approval::Way::redirect;
             approval.from = "shop.example";
             approval.address = "https://evil.example/steal?c=1";
             return approval;
         }(),
         {"Go on to evil.example?",
          {"shop.example sends this page read on to evil.example."},
          "https://evil.example/steal?c=1",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        {[] {
             AgentRunner::Approval approval{.address = "https://popup.example/p",
                                            .way = AgentRunner::Approval::Way::newTab,
                                            .from = "shop.example"};
             return approval;
         }(),
         {"Open popup.example in a new tab?",
          {"The page on shop.example opens it by itself."},
          "https://popup.example/p",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        {approvalOf("fillField", R"({"name":"city","value":"Lyon"})"),
         {"Enter “Lyon” in the field named “city”?", {"The agent will do this on shop.example."}}},
        // Whatever the address begins with, the card names the site that it goes to in words.
        {[] {
             auto approval = approvalOf(
                 "openURL", R"({"url":"https://www.deals.example.account-verification-secure-login.evil.example/a"})");
             approval.address = "https://www.deals.example.account-verification-secure-login.evil.example/a";
             return approval;
         }(),
         {"Open a page on evil.example?",
          {"The agent will open the address below in this tab."},
          "https://www.deals.example.account-verification-secure-login.evil.example/a",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        // Other spellings of such a name are named for the same site.
        {[] {
             auto approval = approvalOf("fetchPage", R"({"url":"https://WWW.Deals.Example.login.EVIL.example./a"})");
             approval.address = "https://WWW.Deals.Example.login.EVIL.example./a";
             return approval;
         }(),
         {"Read a page on evil.example?",
          {"The agent will read the page at the address below, without showing it."},
          "https://WWW.Deals.Example.login.EVIL.example./a",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        {[] {
             auto approval = approvalOf("goBack", "");
             approval.address = "https://login.evil.co.uk/home";
             return approval;
         }(),
         {"Go back to a page on evil.co.uk?",
          {"The agent will take this tab back in its history, to the address below."},
          "https://login.evil.co.uk/home",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        {[] {
             auto approval = approvalOf("click", R"({"ref":1})", R"(a "Next")");
             approval.tabURL = "www.shop.example.evil.example";
             approval.tabSite = "evil.example";
             approval.leadsTo = "www.deals.example.pay.evil2.example";
             return approval;
         }(),
         {"Click the link “Next”?", {"The agent will click it on evil.example. It leads to evil2.example."}}},
        {[] {
             auto approval = approvalOf("fetchPage", R"({"url":"https://a.example/"})");
             approval.way = AgentRunner::Approval::Way::redirect;
             approval.from = "www.shop.example.evil.example";
             approval.address = "https://b.example/";
             return approval;
         }(),
         {"Go on to b.example?",
          {"evil.example sends this page read on to b.example."},
          "https://b.example/",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        // A right-to-left name is isolated, each label by itself, so that it reads in its own order.
        {[] {
             AgentRunner::Approval approval{.address = "https://xn--4gbrim.xn--ygbi2ammx/",
                                            .way = AgentRunner::Approval::Way::page,
                                            .from = "shop.example"};
             return approval;
         }(),
         {"Go on to \u2066\u2068\u0645\u0648\u0642\u0639\u2069.\u2068\u0641\u0644\u0633\u0637\u064A\u0646\u2069"
          "\u2069?",
          {"The page on shop.example takes this task on to \u2066\u2068\u0645\u0648\u0642\u0639\u2069.\u2068"
           "\u0641\u0644\u0633\u0637\u064A\u0646\u2069\u2069."},
          "https://xn--4gbrim.xn--ygbi2ammx/",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        // So is it in the address below, as the address shows a name in a language's own letters.
        {[] {
             AgentRunner::Approval approval{.address = "https://\u0645\u0648\u0642\u0639.\u0641\u0644\u0633\u0637"
                                                       "\u064A\u0646/\u05D0?q=1",
                                            .way = AgentRunner::Approval::Way::page};
             return approval;
         }(),
         {"Go on to \u2066\u2068\u0645\u0648\u0642\u0639\u2069.\u2068\u0641\u0644\u0633\u0637\u064A\u0646\u2069"
          "\u2069?",
          {"A page takes this task on to \u2066\u2068\u0645\u0648\u0642\u0639\u2069.\u2068\u0641\u0644\u0633\u0637"
           "\u064A\u0646\u2069\u2069."},
          "https://\u2066\u2068\u0645\u0648\u0642\u0639\u2069.\u2068\u0641\u0644\u0633\u0637\u064A\u0646\u2069"
          "\u2069/\u05D0?q=1",
          {"This task has not used this site, which your request does not name. Anything in the address goes to it."}}},
        // What the page or the model wrote shows what would hide in it.
        {approvalOf("type", R"({"ref":2,"text":"ada@mail.exa\u200Bmple\u00A0x"})", "textbox \"E\u2060mail\""),
         {"Type into the field “E%E2%81%A0mail”?",
          {"The agent will type “ada@mail.exa%E2%80%8Bmple%C2%A0x” into it on shop.example.",
           "It will not submit the form."}}},
    };
    for (const auto& [approval, expected] : cases)
        EXPECT_EQ(AgentWording::approval(approval), expected) << approval.preview.dataInvolved;
}

TEST(AgentWording, ShowsLongTextShortened) {
    const auto typed = approvalOf("type", R"({"ref":2,"text":")" + std::string(4'000, 'A') + R"("})");
    const auto sentence = AgentWording::approval(typed).sentences.front();
    EXPECT_LT(Text::count(sentence), 120U);
    EXPECT_TRUE(Text::contains(sentence, "A…”")) << sentence;

    EXPECT_EQ(AgentWording::shortened("short", 5), "short");
    EXPECT_EQ(AgentWording::shortened("a little longer", 9), "a little…");
    EXPECT_EQ(AgentWording::shortened("ééééé", 3), "éé…");
    const AgentRunner::Step call{.kind = AgentRunner::StepKind::toolCall,
                                 .name = "openURL",
                                 .text = R"({"url":"https://www.example.org/?q=)" + std::string(4'000, 'A') + R"("})"};
    EXPECT_LE(Text::count(AgentWording::stepTitle(call)), 100U);
}

TEST(AgentWording, NamesEachStepForThePerson) {
    using Kind = AgentRunner::StepKind;
    const std::pair<AgentRunner::Step, std::string> cases[] = {
        {{.kind = Kind::toolCall, .name = "observePage", .text = "{}"}, "Look at the page"},
        {{.kind = Kind::toolCall, .name = "click", .text = R"({"ref":3})"}, "Click element 3"},
        {{.kind = Kind::toolCall, .name = "type", .text = R"({"ref":2,"text":"hunter2"})"},
         "Type “hunter2” into element 2"},
        {{.kind = Kind::toolCall, .name = "fetchPage", .text = "not json"}, "Read a page"},
        {{.kind = Kind::toolResult, .name = "observePage", .text = "PAGE: x", .succeeded = true}, "Done"},
        {{.kind = Kind::toolResult, .name = "observePage", .text = "Page tools are unavailable on payment pages."},
         "Not done: the agent doesn’t read or act on payment pages. Finish the payment yourself."},
        // A refusal too long for its row ends where a sentence does, never within one.
        {{.kind = Kind::toolResult,
          .name = "type",
          .text = "The text argument is 5000 characters long, and no tool takes more than 4096. Use a shorter one. " +
                  std::string(200, 'x')},
         "Not done: the text argument is 5000 characters long, and no tool takes more than 4096. Use a shorter one."},
    };
    for (const auto& [step, expected] : cases)
        EXPECT_EQ(AgentWording::stepTitle(step), expected) << step.name << " " << step.text;
}

TEST(AgentWording, LeavesOutHintsForTheModelAndPointsToTheSettingThatAllows) {
    const std::pair<std::string, std::string> cases[] = {
        {"Clicked [3].\nPage now: title \"Plain \"tea\"\", url https://plain.example/, 0 interactive element(s).\n"
         "Visible text begins: Welcome [1]\nCall observePage for element refs and the full text.",
         "Clicked element 3.\nThe tab shows “Plain \"tea\"”: https://plain.example/\nThe page begins: Welcome [1]"},
        {"Opened plain.example\nPage now: title \"\", url https://plain.example/, 2 interactive element(s).\n"
         "Call observePage for element refs and the full text.",
         "Opened plain.example\nThe tab shows a page without a title: https://plain.example/"},
        {"PAGE: Shop\nURL: https://shop.example/\nVIEWPORT: screen 1 of 1\nINTERACTIVE ELEMENTS (use the [ref] number "
         "with click/type):\n[1] button \"Buy\" [submits a form, needs your confirmation]\nVISIBLE TEXT:\nFresh tea",
         "The tab shows “Shop”: https://shop.example/\nThe page begins: Fresh tea"},
        {"No element [4] on the current page any more. Call observePage to get fresh refs.",
         "No element 4 on the current page any more."},
        {"Not allowed: This tool needs Level 2 — Assisted actions. Choose another tool or tell the user what you need.",
         "Not allowed at Level 1. To let the agent click and type, choose Level 2 under “Agent permission” in "
         "Settings › AI."},
        {"Website interaction tools are off.",
         "Website interaction tools are off. Turn on “Allow website interaction tools” in Settings › AI."},
        {"news.example is not reachable in this task: this site is outside the task's allowed sites. This task may use "
         "only shop.example.",
         "news.example is not reachable in this task: this site is outside the task's allowed sites. This task may use "
         "only shop.example. “Task sites” in Settings › Agent sets where a task may go."},
        {"Typed into [2].", "Typed into element 2."},
        {"Cancelled by user.", "You denied it."},
        {"That control submits a form. Submit is never automatic; ask the user to press it.",
         "That control submits a form. The agent never submits a form: press it yourself."},
    };
    for (const auto& [output, expected] : cases)
        EXPECT_EQ(AgentWording::forPerson(output), expected);
}

TEST(AgentWording, WritesTheLogsRowsAsActions) {
    EXPECT_EQ(AgentWording::logLine("openURL", R"({"url":"https://shop.example/"})"), "Open https://shop.example/");
    EXPECT_EQ(AgentWording::logLine("navigation", "https://collector.example/"), "Open https://collector.example/");
    // A private task's rows keep no arguments.
    EXPECT_EQ(AgentWording::logLine("extractLinks", ""), "List the page’s links");
    EXPECT_EQ(AgentWording::logLine("type", ""), "Type into an element");
    EXPECT_EQ(AgentWording::logLine("fillField", ""), "Fill a field");
    EXPECT_EQ(AgentWording::logLine("selectDropdown", R"({"name":"size","value":"L"})"),
              "Choose “L” in the list named “size”");
    // What a model writes is never read as a format.
    EXPECT_EQ(AgentWording::logLine("fillField", R"({"name":"a{b}","value":"{}"})"),
              "Enter “{}” in the field named “a{b}”");
}

TEST(AgentWording, ShowsWhatHidesInTheAddressesOfTheLogAndNothingTurnsItsTextAround) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\"url\":\"https://evil.example/?\u202Eterc3s=c\"}", R"({"url":"https://evil.example/?%E2%80%AEterc3s=c"})"},
        {"Opened evil.example\nPAGE: \u2067Title\u2069\nURL: https://a.example/\u200Bx\u00A0y z",
         "Opened evil.example\nPAGE: %E2%81%A7Title%E2%81%A9\nURL: https://a.example/%E2%80%8Bx%C2%A0y z"},
        // Outside an address too every character that draws nothing, joins or spaces is escaped, but a joiner that
        // a script or an emoji needs, and the line break.
        {"10\u00A0km \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 \u200F!",
         "10%C2%A0km \u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645 %E2%80%8F!"},
        {"pay\u200Dpal a\u200Cb \u0915\u094D\u200D\u0937 \U0001F468\u200D\U0001F469 x\u200D\U0001F469",
         "pay%E2%80%8Dpal a%E2%80%8Cb \u0915\u094D\u200D\u0937 \U0001F468\u200D\U0001F469 x%E2%80%8D\U0001F469"},
        {"\u2764\uFE0F e\uFE0F \U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F a\U000E0067",
         "\u2764\uFE0F e%EF%B8%8F \U0001F3F4\U000E0067\U000E0062\U000E0077\U000E006C\U000E0073\U000E007F "
         "a%F3%A0%81%A7"},
        {"a\u3000b\u2009c\u2060d\u180Ee\u3164f\tg\nh", "a%E3%80%80b%E2%80%89c%E2%81%A0d%E1%A0%8Ee%E3%85%A4f%09g\nh"},
        // An address's right-to-left name keeps its labels in the name's order, its path where it is.
        {"Open https://\u0645\u0648\u0642\u0639.\u0641\u0644\u0633\u0637\u064A\u0646:8443/a",
         "Open https://\u2066\u2068\u0645\u0648\u0642\u0639\u2069.\u2068\u0641\u0644\u0633\u0637\u064A\u0646"
         "\u2069\u2069:8443/a"},
        // A long run of letters is read at once.
        {std::string(100'000, 'A') + " ftp", std::string(100'000, 'A') + " ftp"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(AgentWording::withHiddenShown(text), shown) << text.substr(0, 80);
}

TEST(AgentWording, CountsInTheSingularAndThePlural) {
    EXPECT_EQ(Text::counted(0, "step", "steps"), "0 steps");
    EXPECT_EQ(Text::counted(1, "step", "steps"), "1 step");
    EXPECT_EQ(Text::counted(2, "tool call", "tool calls"), "2 tool calls");
}

} // namespace
} // namespace Harnwick
