#include "Features/ComputerLink/LinkEventReader.h"
#include "Features/ComputerLink/LinkMessages.h"
#include "Features/ComputerLink/LinkRequestParser.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using State = LinkRequestParser::State;

State parsedWhole(std::string_view bytes) {
    LinkRequestParser parser;
    return parser.feed(bytes);
}

TEST(LinkRequestParser, TakesARequestInAnyPiecesAndCapsWhatItKeeps) {
    const std::string request = "POST /veltrose/v1/generate HTTP/1.1\r\nHost: x\r\ncontent-length: 5\r\n\r\nhello";
    for (const std::size_t piece : {1u, 7u, 1000u}) {
        LinkRequestParser parser;
        for (std::size_t start = 0; start < request.size(); start += piece)
            parser.feed(std::string_view(request).substr(start, piece));
        ASSERT_EQ(parser.state(), State::complete) << piece;
        EXPECT_EQ(parser.request().method, "POST");
        EXPECT_EQ(parser.request().path, "/veltrose/v1/generate");
        EXPECT_EQ(parser.request().body, "hello");
    }

    const struct {
        std::string bytes;
        State state;
    } cases[] = {
        {"GET /health HTTP/1.1\r\n\r\n", State::complete},
        {"GET /health HTTP/1.1\r\nContent-Length: 3\r\n\r\nab", State::incomplete},
        {"GET /health HTTP/1.0\r\n\r\n", State::bad},
        {"GET health HTTP/1.1\r\n\r\n", State::bad},
        {std::string("\x16\x03\x01\x02\x00\x01 \xfc\x03 \r\n\r\n", 14), State::bad},
        {"GET /health HTTP/1.1\r\nNo colon\r\n\r\n", State::bad},
        {"GET /health HTTP/1.1\n\n", State::bad},
        {"GET /health HTTP/1.1\n", State::bad},
        {"GET /health HTTP/1.1\r\nHost: x\n\r\n", State::bad},
        {"\n", State::bad},
        {"GET /health HTTP/1.1\rHost: x\r\r", State::bad},
        {"GET /health HTTP/1.1\r\nHost: x\r", State::incomplete},
        {"GET /health HTTP/1.0\r\n", State::bad},
        {"GET /health HTTP/1.1\r\n", State::incomplete},
        {"POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\na\nb", State::complete},
        {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::bad},
        {"POST /x HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", State::bad},
        {"POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", State::bad},
        {"POST /x HTTP/1.1\r\nContent-Length: 16777217\r\n\r\n", State::tooLarge},
        {"POST /x HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", State::tooLarge},
        {"GET /x HTTP/1.1\r\nX: " + std::string(17'000, 'a') + "\r\n\r\n", State::tooLarge},
        {"GET /x HTTP/1.1\r\nX: " + std::string(17'000, 'a'), State::tooLarge},
    };
    for (const auto& [bytes, state] : cases)
        EXPECT_EQ(parsedWhole(bytes), state) << bytes.substr(0, 60);

    // A CR that ends one piece is judged by the first byte of the next.
    LinkRequestParser split;
    EXPECT_EQ(split.feed("GET /health HTTP/1.1\r"), State::incomplete);
    EXPECT_EQ(split.feed("Host: x\r\n\r\n"), State::bad);
}

TEST(LinkEventReader, ReadsEventsSplitAnywhereAndRefusesWhatIsNoAnswer) {
    const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n" +
                               LinkMessages::event(GenerationEvent::token("Zé")) + ": a comment\r\n\r\n" +
                               LinkMessages::event(GenerationEvent::finished("Zé!")) + LinkMessages::endEvent();
    LinkEventReader reader;
    std::vector<LinkEventReader::Event> events;
    for (const char byte : answer) {
        for (auto& event : reader.feed(std::string(1, byte)))
            events.push_back(std::move(event));
    }
    EXPECT_EQ(reader.status(), 200);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(LinkMessages::decodeEvent(events[0].name, events[0].data), GenerationEvent::token("Zé"));
    EXPECT_EQ(LinkMessages::decodeEvent(events[1].name, events[1].data), GenerationEvent::finished("Zé!"));
    EXPECT_EQ(LinkMessages::decodeEvent(events[2].name, events[2].data), std::nullopt);
    EXPECT_THROW(LinkMessages::decodeEvent("error", R"({"message":"Out of memory."})"), std::runtime_error);
    EXPECT_THROW(LinkMessages::decodeEvent("token", "{"), std::runtime_error);

    LinkEventReader body;
    body.feed("HTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\n{");
    EXPECT_FALSE(body.isComplete());
    body.feed("}");
    EXPECT_TRUE(body.isComplete());
    EXPECT_EQ(body.status(), 404);

    for (const std::string bad : {"SSH-2.0-OpenSSH\r\n\r\n", "HTTP/1.1 abc\r\n\r\n",
                                  "HTTP/1.1 200 OK\r\nContent-Length: 99999999999\r\n\r\n"}) {
        LinkEventReader refused;
        EXPECT_THROW(refused.feed(bad), std::runtime_error) << bad;
    }
}

TEST(LinkMessages, AGenerationCrossesWholeWithOnlyTheOriginsOfItsPages) {
    const LinkMessages::Generate sent{
        "smollm2",
        {.systemPrompt = "Be brief.",
         .userPrompt = "What is zebra-4711?",
         .webpageBlocks = {{"tab-1", "Zoo", URL("https://zoo.example/animals?id=7"), "zebra-4711 lives here."}},
         .conversation = {{ChatTurn::Role::user, "Hi"}, {ChatTurn::Role::assistant, "Hello"}},
         .maxTokens = 64,
         .temperature = 0.25,
         .task = AITaskKind::compare,
         .toolGrammar = "root ::= \"x\""}};
    const auto received = LinkMessages::decodeGenerate(LinkMessages::encode(sent));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->modelID, "smollm2");
    EXPECT_EQ(received->request.userPrompt, sent.request.userPrompt);
    EXPECT_EQ(received->request.conversation, sent.request.conversation);
    EXPECT_EQ(received->request.task, AITaskKind::compare);
    EXPECT_EQ(received->request.toolGrammar, sent.request.toolGrammar);
    EXPECT_EQ(received->request.maxTokens, 64);
    ASSERT_EQ(received->request.webpageBlocks.size(), 1u);
    EXPECT_EQ(received->request.webpageBlocks[0].text, "zebra-4711 lives here.");
    EXPECT_EQ(received->request.webpageBlocks[0].url, sent.request.modelWebpageBlocks()[0].url);

    for (const std::string_view bad :
         {"", "[]", R"({"v":2,"model":"m","request":{}})", R"({"v":1,"model":"","request":{}})"})
        EXPECT_FALSE(LinkMessages::decodeGenerate(bad)) << bad;
}

} // namespace
} // namespace Harnwick
