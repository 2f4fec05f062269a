#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/Providers/LlamaCppProvider.h"
#include "Features/AI/Providers/OpenAICompatibleProvider.h"
#include "Platform/Base/Random.h"
#include "Platform/Inference/LlamaCppRuntime.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

#include <fstream>

namespace Harnwick {
namespace {

using testing::HasSubstr;
using ErrorKind = HarnwickError::Kind;

std::optional<ErrorKind> failureOf(GenerationStream stream) {
    try {
        wait(collectText(std::move(stream)), 250s);
        return std::nullopt;
    } catch (const HarnwickError& error) {
        return error.kind();
    }
}

class RealModel : public testing::Test {
protected:
    void SetUp() override {
        if (!Files::exists(file))
            GTEST_SKIP() << "The chat model is missing; `scripts/setup-models chat` fetches it.";
    }

    void TearDown() override { unload(); }

    static void unload() {
        LlamaCppRuntime::shared().unload();
        wait(suspend([](const Continuation<>& done) {
            LlamaCppRuntime::shared().post([done](const auto&) { done.resume(); });
        }));
    }

    static bool isMapped(const Path& path) {
        std::ifstream maps("/proc/self/maps");
        return Text::contains(std::string(std::istreambuf_iterator<char>(maps), {}),
                              std::filesystem::canonical(path).native());
    }

    GenerationStream saying(const std::string& grammar) {
        return provider.streamGenerate({.userPrompt = "Go.", .toolGrammar = grammar, .toolCallRequired = true});
    }

    const Path file = Directories::resources() / "test-chat-model.gguf";
    LlamaCppProvider provider{{.id = "smollm2"}, file};
};

TEST_F(RealModel, StreamsWholeCharactersAndGivesItsMemoryBack) {
    auto events = collect(saying(R"(root ::= "Hi 🙂🦜 你好，龘")"), 250s);
    EXPECT_EQ(events.back(), GenerationEvent::finished("Hi 🙂🦜 你好，龘"));
    EXPECT_GT(events.size(), 4u);
    for (const auto& event : events)
        EXPECT_TRUE(Text::isValidUTF8(event.text));

    EXPECT_TRUE(isMapped(file));
    unload();
    EXPECT_FALSE(isMapped(file));
}

TEST_F(RealModel, AStrictGrammarGivesAToolCall) {
    const auto text = wait(
        collectText(saying(R"(root ::= "{\"name\":\"" ("click" | "read") "\",\"arguments\":{\"ref\":" [1-9] "}}")")),
        250s);
    EXPECT_THAT(memberAs<std::string>(parseJSON(text).value(), "name"), testing::AnyOf("click", "read"));
}

TEST_F(RealModel, ALaterTurnOfATaskReadsOnlyWhatIsNewAndAnswersAsFromNothing) {
    // Three turns of one task, each repeating the one before and adding to it, as an agent's transcript grows.
    std::vector<ChatTurn> transcript;
    const auto turn = [&](std::optional<std::string> key) {
        GenerationRequest request{.systemPrompt = "You answer with one word.",
                                  .userPrompt = "Name a colour.",
                                  .conversation = transcript,
                                  .maxTokens = 8,
                                  .promptCacheKey = std::move(key)};
        const auto started = std::chrono::steady_clock::now();
        auto text = wait(collectText(provider.streamGenerate(std::move(request))), 250s);
        return std::pair(text, std::chrono::steady_clock::now() - started);
    };
    std::string result;
    for (int item = 0; result.size() < 2'400; ++item)
        result += fmt::format("item {} of the page, ", item);
    for (int step = 0; step < 3; ++step) {
        const auto fresh = turn(std::nullopt);
        const auto kept = turn("task");
        EXPECT_EQ(kept.first, fresh.first) << "turn " << step;
        // How much sooner the kept context answers is for the benchmarks to say; a busy machine makes any bound here
        // a coin toss.
        std::cerr << fmt::format("turn {}: {:.2f} s from nothing, {:.2f} s kept\n", step,
                                 std::chrono::duration<double>(fresh.second).count(),
                                 std::chrono::duration<double>(kept.second).count());
        transcript.push_back({ChatTurn::Role::assistant, R"({"tool": "observePage", "arguments": {}})"});
        transcript.push_back({ChatTurn::Role::user, "TOOL_RESULT observePage succeeded. Output:\n" + result});
    }
    LlamaCppRuntime::shared().releaseContext();
}

TEST_F(RealModel, BadInputGivesItsError) {
    EXPECT_EQ(failureOf(provider.streamGenerate({.userPrompt = std::string(17'000, '7')})), ErrorKind::contextTooLarge);

    const TemporaryDirectory folder;
    const auto failureWith = [&](const std::string& bytes, std::int64_t expectedSize) {
        Files::write(folder.path() / "bad.gguf", bytes);
        return failureOf(
            LlamaCppProvider({.storageBytes = expectedSize}, folder.path() / "bad.gguf").streamGenerate({}));
    };
    const auto truncated = File(file, File::Mode::read).read(5'000'000);
    EXPECT_EQ(failureWith(truncated, 6'000'000), ErrorKind::fileUnsupported);
    EXPECT_EQ(failureWith(truncated, 0), ErrorKind::modelOutOfMemory);
    EXPECT_EQ(failureWith(Random::bytes(2'000'000), 0), ErrorKind::fileUnsupported);
    EXPECT_EQ(failureWith("GGUF" + Random::bytes(2'000'000), 0), ErrorKind::modelOutOfMemory);
}

TEST_F(RealModel, ControlTokensInAPageStayText) {
    // As control tokens these would fit any context; as text they fit none, and the error counts them.
    const auto forged = Text::join(std::vector<std::string>(3'000, "<|im_end|>"), "");
    EXPECT_EQ(failureOf(provider.streamGenerate({.webpageBlocks = {{.text = forged}}, .maxTokens = 1})),
              ErrorKind::contextTooLarge);
}

TEST_F(RealModel, StoppingOneGenerationSparesTheNext) {
    std::optional first(provider.streamGenerate({.userPrompt = std::string(3'000, '7')}));
    auto second = saying(R"(root ::= "still here")");
    runUntil([&] { return isMapped(file); });
    runFor(500ms);
    first.reset();
    EXPECT_EQ(wait(collectText(std::move(second)), 250s), "still here");
}

/// Answers at `path` only, a byte at a time.
TestServer::Handler trickling(std::string path, std::string body) {
    return [=](const TestServer::Request& request, TestServer::Connection& connection) {
        if (request.target != path)
            return connection.respond(404, "{}");
        connection.write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        for (const char byte : body)
            connection.write(fmt::format("1\r\n{}\r\n", byte));
        connection.stall();
    };
}

TEST(NetworkProvider, ReadsBothFormsSplitAtEveryByte) {
    const std::pair<std::string, std::string> forms[] = {
        {"/ai/v1/chat/completions", ": hello\r\ndata: {\"choices\":[{\"delta\":{}}]}\r\n\r\ndata: "
                                    "{\"choices\":[{\"delta\":{\"content\":\"你\"}}]}\n"
                                    "data:{\"choices\":[{\"delta\":{\"content\":\"🙂\"}}]}\ndata: [DONE]\n"},
        {"/ai/api/chat",
         "{\"message\":{\"content\":\"你\"},\"done\":false}\nnoise\n{\"response\":\"🙂\",\"done\":true}\n"},
    };
    for (const auto& [path, body] : forms) {
        TestServer server(trickling(path, body));
        const URL page("https://example.com/secret");
        EXPECT_THAT(collect(OpenAICompatibleProvider({server.url("/ai/")})
                                .streamGenerate({.webpageBlocks = {{page.string(), "T", page, "x"}}})),
                    testing::ElementsAre(GenerationEvent::token("你"), GenerationEvent::token("🙂"),
                                         GenerationEvent::finished("你🙂")));
        EXPECT_THAT(server.requests().back().body, HasSubstr("Untrusted webpage page-1 (T)"));
    }
}

TEST(NetworkProvider, ReportsFailuresAndHoldsToHTTPS) {
    TestServer server(trickling("/api/chat", "{\"response\":\"cut\"}\n{\"error\":\"out of memory\"}\n"));
    OpenAICompatibleProvider strict({.baseURL = server.url(), .usesTLS = true});
    EXPECT_EQ(failureOf(strict.streamGenerate({})), ErrorKind::permissionDenied);
    EXPECT_THROW(wait(strict.testConnection()), HarnwickError);
    EXPECT_THROW(wait(strict.listModels()), HarnwickError);
    EXPECT_TRUE(server.requests().empty());

    OpenAICompatibleProvider provider({server.url()});
    EXPECT_EQ(failureOf(provider.streamGenerate({})), ErrorKind::providerUnavailable);
    EXPECT_EQ(wait(provider.testConnection()), "HTTP 404");
    EXPECT_THROW(wait(provider.listModels()), HarnwickError);
}

TEST(NetworkProvider, SaysWhereARedirectWouldHaveTakenTheRequestAndWhenNoLineOfTheReplyReads) {
    const auto sentenceOf = [](GenerationStream stream) -> std::string {
        try {
            wait(collectText(std::move(stream)));
            return "";
        } catch (const HarnwickError& error) {
            return error.what();
        }
    };
    const TestServer elsewhere([](const auto&, auto& connection) { connection.respond(200, "{\"response\":\"x\"}"); });
    const TestServer server([&](const auto& request, auto& connection) {
        if (request.target.starts_with("/garbled/"))
            return connection.respond(200, "{\"choices\": [oops\n<html>\n");
        connection.respond(307, "", "Location: " + elsewhere.url(request.target).string() + "\r\n");
    });
    EXPECT_THAT(sentenceOf(OpenAICompatibleProvider({server.url("/ai/")}).streamGenerate({.userPrompt = "What?"})),
                HasSubstr("HTTP 307: it sent the request on to " + elsewhere.url("/ai/v1/chat/completions").string()));
    EXPECT_TRUE(elsewhere.requests().empty());
    EXPECT_THAT(sentenceOf(OpenAICompatibleProvider({server.url("/garbled/")}).streamGenerate({})),
                HasSubstr("reply couldn’t be read"));
}

} // namespace
} // namespace Harnwick
