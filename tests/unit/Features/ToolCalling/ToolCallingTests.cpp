#include "Features/ToolCalling/ToolCallParser.h"
#include "Features/ToolCalling/ToolPrompt.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::HasSubstr;

const BrowserToolDefinition click{
    .name = "click",
    .description = "Click the element with this ref from observePage. Submit buttons need the user's own confirmation.",
    .jsonSchema = R"({"ref": "integer"})",
    .permissionLevel = AgentPermissionLevel::assisted,
    .alwaysConfirm = true,
};
const BrowserToolDefinition observePage{.name = "observePage", .description = "See the page.", .jsonSchema = "{}"};

TEST(ToolPrompt, WritesASignatureAsCompactSortedJSON) {
    EXPECT_EQ(ToolPrompt::functionSignature(click),
              R"({"function":{"description":"Click the element with this ref from observePage. Submit buttons need )"
              R"(the user's own confirmation.","name":"click","parameters":{"properties":{"ref":{"type":"integer"}},)"
              R"("required":["ref"],"type":"object"}},"type":"function"})");
    EXPECT_THAT(ToolPrompt::functionSignature(observePage),
                HasSubstr(R"("parameters":{"properties":{},"required":[],"type":"object"})"));

    // Parameters come sorted, a type that is not text reads as "string", and a slash is escaped.
    const BrowserToolDefinition odd{.name = "t", .description = "a/b", .jsonSchema = R"({"z": 1, "a": "number"})"};
    EXPECT_EQ(ToolPrompt::functionSignature(odd),
              R"({"function":{"description":"a\/b","name":"t","parameters":{"properties":{"a":{"type":"number"},)"
              R"("z":{"type":"string"}},"required":["a","z"],"type":"object"}},"type":"function"})");
    const BrowserToolDefinition broken{.name = "u", .description = "é", .jsonSchema = "not json"};
    EXPECT_THAT(ToolPrompt::functionSignature(broken), HasSubstr(R"("description":"é")"));
    EXPECT_THAT(ToolPrompt::functionSignature(broken), HasSubstr(R"("properties":{})"));
}

TEST(ToolPrompt, ListsTheToolsByNameBetweenFixedLines) {
    EXPECT_EQ(ToolPrompt::catalog({}), "");
    const auto catalog = ToolPrompt::catalog({observePage, click});
    EXPECT_EQ(catalog, ToolPrompt::catalog({click, observePage}));
    const auto expected = "\n\n# Tools\n\n"
                          "You may call one function at a time to act in the user's browser. Every call runs on this "
                          "device, the user sees each action, and sensitive actions pause for the user's approval.\n\n"
                          "You are provided with function signatures within <tools></tools> XML tags:\n<tools>\n" +
                          ToolPrompt::functionSignature(click) + "\n" + ToolPrompt::functionSignature(observePage) +
                          "\n</tools>\n\n"
                          "For each function call, return a json object with function name and arguments within "
                          "<tool_call></tool_call> XML tags:\n<tool_call>\n"
                          "{\"name\": <function-name>, \"arguments\": <args-json-object>}\n</tool_call>\n"
                          "After a call you receive TOOL_RESULT with what happened. Use observePage to see the page "
                          "and get element refs before click or type. When the task is done, or you need the user, "
                          "answer in plain prose without a tool call. Never invent tool results.";
    EXPECT_EQ(catalog, expected);
}

TEST(ToolPrompt, BuildsTheGrammarByteForByte) {
    EXPECT_EQ(ToolPrompt::grammar({}), std::nullopt);
    const auto grammar = ToolPrompt::grammar({observePage, click}).value();
    const std::string names = R"("\"observePage\"" | "\"click\"")";
    const auto head = grammar.substr(0, grammar.find(names));
    const auto tail = grammar.substr(head.size() + names.size());
    EXPECT_EQ(head.size(), 214U);
    EXPECT_EQ(tail.size(), 434U);
    EXPECT_EQ(grammar, R"(root ::= tagged | bare
tagged ::= "<tool_call>" ws call ws "</tool_call>"
bare ::= call
call ::= "{" ws key ws ":" ws name ws "," ws "\"arguments\"" ws ":" ws object ws "}"
key ::= "\"name\"" | "\"tool\""
name ::= "\"observePage\"" | "\"click\""
object ::= "{" ws ( member ( ws "," ws member )* )? ws "}"
member ::= string ws ":" ws value
value ::= string | number | object | array | "true" | "false" | "null"
array ::= "[" ws ( value ( ws "," ws value )* )? ws "]"
string ::= "\"" ( [^"\\\x7F\x00-\x1F] | "\\" (["\\bfnrt] | "u" [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F] [0-9a-fA-F]) )* "\""
number ::= "-"? ( "0" | [1-9] [0-9]* ) ( "." [0-9]+ )? ( [eE] [-+]? [0-9]+ )?
ws ::= [ \t\n]*)");
    EXPECT_EQ(ToolPrompt::grammarTriggerPattern.size(), 58U);
}

struct ParseCase {
    std::string reply;
    std::optional<ToolCallRequest> call;
    std::string text;
};

TEST(ToolCallParser, FindsOneCallTaggedFencedOrBare) {
    const std::string name41(41, 'a');
    const ParseCase cases[] = {
        {"<tool_call>{\"name\": \"click\", \"arguments\": {\"ref\": 3}}</tool_call>",
         ToolCallRequest{"click", R"({"ref":3})"}, ""},
        {"I'll type now.\n{\"tool\": \"type\", \"args\": {\"text\": \"a/b\", \"ref\": 2}} ",
         ToolCallRequest{"type", R"({"ref":2,"text":"a\/b"})"}, "I'll type now."},
        // A string that holds an object is kept byte for byte; one that holds none is no call.
        {R"({"name":"scroll","arguments":"{ \"points\" : 300 }"})", ToolCallRequest{"scroll", R"({ "points" : 300 })"},
         ""},
        {R"({"name":"scroll","arguments":"[1]"})", std::nullopt, R"({"name":"scroll","arguments":"[1]"})"},
        // The first present member decides, usable or not.
        {R"({"tool": 7, "name": "click"})", std::nullopt, R"({"tool": 7, "name": "click"})"},
        {R"({"function": "wait", "input": {"seconds": 1}})", ToolCallRequest{"wait", R"({"seconds":1})"}, ""},
        {R"({"name": ""})", std::nullopt, R"({"name": ""})"},
        {"{\"name\": \"" + name41 + "\"}", std::nullopt, "{\"name\": \"" + name41 + "\"}"},
        {"{\"name\": \"" + name41.substr(1) + "\"}", ToolCallRequest{name41.substr(1), "{}"}, ""},
        {R"({"name": "goBack"})", ToolCallRequest{"goBack", "{}"}, ""},
        {R"({"name": "goBack", "arguments": null})", std::nullopt, R"({"name": "goBack", "arguments": null})"},
        // A failed tagged block is gone from the text of a later call, but stays when there is none.
        {"<tool_call>nonsense</tool_call> then {\"name\":\"listTabs\"}", ToolCallRequest{"listTabs", "{}"}, "then"},
        {"<tool_call>nonsense</tool_call> then", std::nullopt, "<tool_call>nonsense</tool_call> then"},
        {"Here:\n```json\n{\"name\":\"openTab\"}\n```\nDone.", ToolCallRequest{"openTab", "{}"}, "Here:\n\nDone."},
        {"```\n{\"name\":\"openTab\"}\n```", ToolCallRequest{"openTab", "{}"}, ""},
        // A first brace that never closes ends the bare search.
        {"{ unclosed {\"name\":\"openTab\"}", std::nullopt, "{ unclosed {\"name\":\"openTab\"}"},
        // A brace inside a rejected object is tried next, and braces in strings are text.
        {R"(x {"other": {"name": "findText", "arguments": {"query": "}{\"}"}}} y)",
         ToolCallRequest{"findText", R"({"query":"}{\"}"})"}, R"(x {"other": } y)"},
        {"  plain prose  ", std::nullopt, "plain prose"},
        {"", std::nullopt, ""},
    };
    for (const auto& [reply, call, text] : cases) {
        const auto parsed = ToolCallParser::parse(reply);
        EXPECT_EQ(parsed.call, call) << reply;
        EXPECT_EQ(parsed.text, text) << reply;
    }
}

TEST(ToolCallParser, ClosesAtTheObjectsOwnBrace) {
    const std::string text = R"(a {"k": "}\"}", "n": {"x": 1}} })";
    EXPECT_EQ(ToolCallParser::balancedClose(text, 2), text.size() - 3);
    EXPECT_EQ(ToolCallParser::balancedClose("{{}", 0), std::nullopt);
    EXPECT_EQ(ToolCallParser::balancedClose("}{}", 0), std::nullopt);
}

TEST(ToolCallParser, ReadsHostileRepliesInLinearTime) {
    const std::string deep = std::string(50'000, '{') + std::string(50'000, '}');
    EXPECT_EQ(ToolCallParser::parse(deep).call, std::nullopt);
    std::string many;
    for (int index = 0; index < 20'000; ++index)
        many += R"({"name": 1} )";
    many += R"({"name": "wait", "arguments": {"seconds": 2.5}})";
    EXPECT_EQ(ToolCallParser::parse(many).call, (ToolCallRequest{"wait", R"({"seconds":2.5})"}));
}

} // namespace
} // namespace Harnwick
