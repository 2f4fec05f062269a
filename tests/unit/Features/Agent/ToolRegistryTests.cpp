#include "Core/Utilities/HarnwickError.h"
#include "Features/Agent/ToolRegistry.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using enum AgentPermissionLevel;

std::vector<std::string> names(const std::vector<BrowserToolDefinition>& tools) {
    std::vector<std::string> names;
    for (const auto& tool : tools)
        names.push_back(tool.name);
    return names;
}

std::string refusal(const ToolRegistry& registry, const ToolCallRequest& call, AgentPermissionLevel level) {
    try {
        registry.validate(call, level);
    } catch (const HarnwickError& error) {
        EXPECT_EQ(error.kind(), HarnwickError::Kind::permissionDenied);
        return error.what();
    }
    return "allowed";
}

TEST(AgentPermissionLevel, HasThreeLevelsWithTheirTitles) {
    EXPECT_EQ(agentPermissionLevel(0), std::nullopt);
    EXPECT_EQ(agentPermissionLevel(4), std::nullopt);
    EXPECT_EQ(agentPermissionLevel(2), assisted);
    EXPECT_EQ(titleOf(assisted), "Level 2 — Assisted actions");
    EXPECT_EQ(Text::count(titleOf(assisted)), 26U);
    EXPECT_TRUE(grants(automation, assisted));
    EXPECT_FALSE(grants(readOnly, assisted));
    EXPECT_NE(ActionPreview{}.id, ActionPreview{}.id);
}

TEST(ToolRegistry, OffersTheToolsOfALevelByName) {
    const ToolRegistry registry;
    EXPECT_EQ(registry.tools().size(), 27U);
    EXPECT_THAT(names(registry.available(readOnly)),
                testing::ElementsAre("compareTabs", "createNote", "extractLinks", "extractPage", "fetchPage",
                                     "findText", "goBack", "goForward", "listTabs", "observePage", "openTab", "openURL",
                                     "screenshot", "searchWeb", "switchTab", "wait", "webSearch"));
    EXPECT_THAT(names(registry.available(assisted)),
                testing::ElementsAre("click", "clickElement", "closeTab", "compareTabs", "createNote", "createTabGroup",
                                     "downloadFile", "extractLinks", "extractPage", "fetchPage", "fillField",
                                     "findText", "goBack", "goForward", "listTabs", "observePage", "openTab", "openURL",
                                     "saveBookmark", "screenshot", "scroll", "searchWeb", "selectDropdown", "switchTab",
                                     "type", "wait", "webSearch"));
    EXPECT_EQ(registry.available(automation), registry.available(assisted));

    std::vector<std::string> confirmed;
    for (const auto& [name, tool] : registry.tools()) {
        if (tool.alwaysConfirm)
            confirmed.push_back(name);
    }
    EXPECT_THAT(confirmed, testing::ElementsAre("click", "clickElement", "closeTab", "downloadFile", "fillField",
                                                "selectDropdown", "type"));
    EXPECT_EQ(registry.tools().at("type").jsonSchema, R"({"ref": "integer", "text": "string", "submit": "boolean"})");
    EXPECT_EQ(registry.tools().at("listTabs").description, "List the user's open tabs with their titles and URLs.");
}

TEST(ToolRegistry, ValidatesACallInOrder) {
    const ToolRegistry registry;
    const std::string needsLevel2 = "This tool needs Level 2 — Assisted actions.";
    const std::tuple<ToolCallRequest, AgentPermissionLevel, std::string> cases[] = {
        {{"click", R"({"ref":3})"}, readOnly, needsLevel2},
        {{"nothing", ""}, readOnly, "Unknown browser tool."},
        {{"nothing", "plain words"}, assisted, "Tool arguments must be JSON."},
        {{"observePage", " "}, readOnly, "Tool arguments must be JSON."},
        {{"observePage", "[1]"}, readOnly, "Tool arguments must be JSON."},
        {{"ObservePage", ""}, readOnly, "Unknown browser tool."},
        {{"observePage", ""}, readOnly, "allowed"},
        // A model may write on and on: no argument longer than a tool could use is taken, in any place.
        {{"openURL", R"({"url":"https://www.example.org/?q=)" + std::string(100'000, 'A') + R"("})"},
         readOnly,
         "The url argument is 100027 characters long, and no tool takes more than 4096. Use a shorter one."},
        {{"type", R"({"ref":2,"text":")" + std::string(4'096, 'a') + R"("})"}, assisted, "allowed"},
        {{"type", R"({"ref":2,"text":")" + std::string(4'095, 'a') + R"(é"})"}, assisted, "allowed"},
        {{"type", R"({"ref":2,"text":")" + std::string(4'097, 'a') + R"("})"},
         assisted,
         "The text argument is 4097 characters long, and no tool takes more than 4096. Use a shorter one."},
        {{"createNote", R"({"list":[")" + std::string(5'000, 'a') + R"("]})"},
         readOnly,
         "The list argument is 5004 characters long, and no tool takes more than 4096. Use a shorter one."},
    };
    for (const auto& [call, level, expected] : cases)
        EXPECT_EQ(refusal(registry, call, level), expected) << call.name << " " << Text::prefix(call.argumentsJSON, 80);
}

TEST(ToolRegistry, MarksWhatNeedsTheUsersConfirmation) {
    const ToolRegistry registry;
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"click", R"({"ref":3})", true},
        {"downloadFile", "", true},
        {"observePage", "", false},
        // A Level 1 tool is never sensitive, whatever it is given.
        {"openURL", R"({"url":"https://shop.example/purchase"})", false},
        {"scroll", R"({"points":300})", false},
        {"scroll", R"({"points":300,"why":"Submit order"})", true},
        {"scroll", R"({"points":300,"why":"SENDmessage"})", true},
        {"saveBookmark", R"({"tag":"compost"})", true},
        {"createTabGroup", R"({"account":false})", false},
    };
    for (const auto& [name, arguments, sensitive] : cases) {
        const auto preview = registry.validate({name, arguments}, assisted);
        EXPECT_EQ(preview.isSensitive, sensitive) << name << " " << arguments;
        EXPECT_EQ(preview.action, name);
        EXPECT_EQ(preview.reason, registry.tools().at(name).description);
        EXPECT_EQ(preview.dataInvolved, arguments);
    }
    EXPECT_TRUE(registry.isReadOnly("wait"));
    EXPECT_FALSE(registry.isReadOnly("scroll"));
    EXPECT_FALSE(registry.isReadOnly("nothing"));
}

TEST(ToolRegistry, HandsTheToolsTheArgumentsReadOnce) {
    const ToolRegistry registry;
    const auto preview = registry.validate({"type", R"({"ref":"+2","text":"hi","submit":true})"}, assisted);
    EXPECT_EQ(preview.arguments.integer("ref"), 2);
    EXPECT_EQ(preview.arguments.text("text", "value"), "hi");
    EXPECT_TRUE(preview.arguments.isTrue("submit"));
    // Only a JSON true submits; the other name of an argument is read when the first is missing.
    const auto typed = registry.validate({"type", R"({"ref":2,"value":"hi","submit":"true"})"}, assisted);
    EXPECT_FALSE(typed.arguments.isTrue("submit"));
    EXPECT_EQ(typed.arguments.text("text", "value"), "hi");
    EXPECT_EQ(registry.validate({"observePage", ""}, readOnly).arguments, ToolArguments());
}

TEST(ToolRegistry, ReadsArguments) {
    const std::tuple<std::string, std::string, std::optional<std::string>> cases[] = {
        {R"({"ref":3})", "ref", "3"},
        {R"({"ref":3.0})", "ref", "3"},
        {R"({"seconds":2.5})", "seconds", "2.5"},
        {R"({"submit":true})", "submit", "1"},
        {R"({"submit":false})", "submit", "0"},
        {R"({"text":" a/b "})", "text", " a/b "},
        {R"({"list":[1]})", "list", std::nullopt},
        {R"({"object":{}})", "object", std::nullopt},
        {R"({"gone":null})", "gone", std::nullopt},
        {R"({"ref":3})", "other", std::nullopt},
        {"ref 3", "ref", std::nullopt},
        {"", "ref", std::nullopt},
    };
    for (const auto& [arguments, key, expected] : cases)
        EXPECT_EQ(ToolRegistry::argument(arguments, key), expected) << arguments;
}

TEST(ToolRegistry, WritesTheSignificantArguments) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"submit":false,"ref":2})", "ref 2"},
        {R"({"points":0})", ""},
        {R"({"text":"hi","submit":true,"list":[1,"a/b"]})", R"(list [1,"a\/b"] submit 1 text hi)"},
        {"not json", "not json"},
        {"", ""},
    };
    for (const auto& [arguments, expected] : cases)
        EXPECT_EQ(ToolRegistry::significantArgumentText(arguments), expected) << arguments;
}

TEST(ToolRegistry, TellsSafeIdentifiers) {
    const std::pair<std::string, bool> cases[] = {
        {" email ", true},
        {"a1:b-c.d_e", true},
        {"почта", true},
        {"", false},
        {"   ", false},
        {"two words", false},
        {"o'clock", false},
        {"a\"b", false},
        {std::string(80, 'a'), true},
        {std::string(81, 'a'), false},
        {"x);alert(1", false},
    };
    for (const auto& [text, safe] : cases)
        EXPECT_EQ(ToolRegistry::isSafeIdentifier(text), safe) << text;
}

TEST(ToolRegistry, QuotesTextForScripts) {
    EXPECT_EQ(ToolRegistry::jsString("say \"hi\"\n\\"), R"("say \"hi\"\n\\")");
    EXPECT_EQ(ToolRegistry::jsString(""), R"("")");
    EXPECT_EQ(ToolRegistry::jsString("\xff"), "\"\xef\xbf\xbd\"");
}

} // namespace
} // namespace Harnwick
