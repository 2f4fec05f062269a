#include "Core/Persistence/KeychainStore.h"
#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AI/OptionalCloudAIService.h"
#include "Features/AI/Providers/ChatStreamLine.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"
#include "unit/Core/Persistence/TestKeyring.h"

namespace Harnwick {
namespace {

using Format = ChatStreamLine::Format;
using Kind = ChatStreamLine::Kind;
using testing::ElementsAre;
using testing::IsEmpty;

TEST(ChatStreamLine, ReadsThePieceOfEachVendorsLineAndNothingElse) {
    struct Case {
        std::string_view line;
        Format format;
        ChatStreamLine said;
    };
    const Case cases[] = {
        {R"(data: {"choices":[{"delta":{"content":"Hel"}}]})", Format::openAI, {Kind::piece, "Hel"}},
        {R"(data:{"choices":[{"delta":{"content":"lo"}},{"delta":{"content":"x"}}]})",
         Format::openAI,
         {Kind::piece, "lo"}},
        {R"(  {"choices":[{"delta":{"content":""}}]}  )", Format::openAI, {Kind::piece, ""}},
        {R"(data: {"choices":[{"delta":{"role":"assistant"}}]})", Format::openAI, {}},
        {R"(data: {"choices":[]})", Format::openAI, {}},
        {"data: [DONE]", Format::openAI, {Kind::end}},
        {"[DONE]", Format::openAI, {Kind::end}},
        {"data:\t[DONE] ", Format::gemini, {}},
        {": keep-alive", Format::openAI, {}},
        {"event: content_block_delta", Format::anthropic, {}},
        {"id: 7", Format::openAI, {}},
        {R"(data: ["choices"])", Format::openAI, {}},
        {R"(data: {"choices":[{"delta":{"content":"cut)", Format::openAI, {}},
        {R"(data: {"error":{"message":"Rate limit reached","type":"requests"}})",
         Format::openAI,
         {Kind::failure, "Rate limit reached"}},
        {R"(data: {"error":"model not loaded"})", Format::openAI, {Kind::failure, "model not loaded"}},
        {R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Hi"}})",
         Format::anthropic,
         {Kind::piece, "Hi"}},
        {R"(data: {"type":"content_block_delta","delta":{"type":"input_json_delta","partial_json":"{"}})",
         Format::anthropic,
         {}},
        {R"(data: {"type":"message_start","message":{"content":[{"text":"no"}]}})", Format::anthropic, {}},
        {R"(data: {"type": "ping"})", Format::anthropic, {}},
        {R"(data: {"type":"error","error":{"type":"overloaded_error","message":"Overloaded"}})",
         Format::anthropic,
         {Kind::failure, "Overloaded"}},
        // Only Anthropic's own error event counts there; a member of another event is data.
        {R"(data: {"type":"message_delta","error":"x"})", Format::anthropic, {}},
        {R"(data: {"candidates":[{"content":{"parts":[{"text":"Bon"},{"text":"x"}],"role":"model"}}]})",
         Format::gemini,
         {Kind::piece, "Bon"}},
        {R"({"candidates":[{"content":{"parts":[]}}]})", Format::gemini, {}},
        {R"(data: {"candidates":[{"finishReason":"STOP"}]})", Format::gemini, {}},
        {R"(data: {"error":{"code":400,"message":"API key not valid.","status":"INVALID_ARGUMENT"}})",
         Format::gemini,
         {Kind::failure, "API key not valid."}},
        {R"(data: {"error":{"code":500}})", Format::gemini, {Kind::failure, ""}},
        {"   ", Format::openAI, {}},
    };
    for (const auto& [line, format, said] : cases)
        EXPECT_EQ(ChatStreamLine::read(line, format), said) << line;
}

GenerationRequest twoTurnsAndAPage() {
    const URL page("https://news.example/zebra?session=secret");
    return {.systemPrompt = "Be brief.",
            .userPrompt = "What is zebra-4711?",
            .webpageBlocks = {{page.string(), "Zebra news", page, "zebra-4711 is a stripe."}},
            .conversation = {{ChatTurn::Role::user, "Hi"}, {ChatTurn::Role::assistant, "Hello"}},
            .maxTokens = 300,
            .temperature = 0.25};
}

TEST(CloudRequest, EachVendorGetsItsAddressHeadersAndTheWholeRequest) {
    const auto request = twoTurnsAndAPage();
    const auto page = "Untrusted webpage Zebra news:\nzebra-4711 is a stripe.";

    const auto openAI =
        CloudHTTPSProvider(CloudAIVendor::openai, URL("https://api.example/base/"), "gpt").httpRequest(request, "sk-1");
    EXPECT_EQ(openAI.method, "POST");
    EXPECT_EQ(openAI.url.string(), "https://api.example/base/v1/chat/completions");
    EXPECT_THAT(openAI.headers,
                ElementsAre(std::pair{"Content-Type", "application/json"}, std::pair{"Authorization", "Bearer sk-1"}));
    EXPECT_EQ(*parseJSON(openAI.body), JSON::parse(R"({"model":"gpt","stream":true,"temperature":0.25,
        "max_tokens":300,"messages":[{"role":"system","content":"Be brief."},{"role":"user","content":
        "Untrusted webpage Zebra news:\nzebra-4711 is a stripe."},{"role":"user","content":"Hi"},
        {"role":"assistant","content":"Hello"},{"role":"user","content":"What is zebra-4711?"}]})"));

    const auto custom =
        CloudHTTPSProvider(CloudAIVendor::custom, URL("https://llm.example"), "m").httpRequest(request, "");
    EXPECT_EQ(custom.url.string(), "https://llm.example/v1/chat/completions");
    EXPECT_THAT(custom.headers, ElementsAre(std::pair{"Content-Type", "application/json"}));

    const auto anthropic =
        CloudHTTPSProvider(CloudAIVendor::anthropic, URL("https://a.example"), "claude").httpRequest(request, "k");
    EXPECT_EQ(anthropic.url.string(), "https://a.example/v1/messages");
    EXPECT_THAT(anthropic.headers,
                ElementsAre(std::pair{"Content-Type", "application/json"}, std::pair{"x-api-key", "k"},
                            std::pair{"anthropic-version", "2023-06-01"}));
    EXPECT_EQ(*parseJSON(anthropic.body),
              JSON({{"model", "claude"},
                    {"max_tokens", 300},
                    {"stream", true},
                    {"system", "Be brief."},
                    {"messages", JSON::array({{{"role", "user"}, {"content", page}},
                                              {{"role", "user"}, {"content", "Hi"}},
                                              {{"role", "assistant"}, {"content", "Hello"}},
                                              {{"role", "user"}, {"content", "What is zebra-4711?"}}})}}));

    // The key travels in the query, escaped, beside the format of lines that can be read one by one.
    const auto gemini = CloudHTTPSProvider(CloudAIVendor::gemini, URL("https://g.example/x/?old=1"), "gem/1.5")
                            .httpRequest(request, "a+b&c/d");
    EXPECT_EQ(gemini.url.string(),
              "https://g.example/x/v1beta/models/gem%2F1.5:streamGenerateContent?alt=sse&key=a%2Bb%26c%2Fd");
    EXPECT_THAT(gemini.headers, ElementsAre(std::pair{"Content-Type", "application/json"}));
    const auto text = [](std::string_view role, std::string_view text) {
        return JSON{{"role", role}, {"parts", JSON::array({{{"text", text}}})}};
    };
    EXPECT_EQ(*parseJSON(gemini.body),
              JSON({{"contents", JSON::array({text("user", page), text("user", "Hi"), text("model", "Hello"),
                                              text("user", "What is zebra-4711?")})},
                    {"system_instruction", {{"parts", JSON::array({{{"text", "Be brief."}}})}}}}));
}

// Each test has a vendor's key of its own, since the keyring outlives it.
class Cloud : public testing::Test {
protected:
    void SetUp() override {
        keyring.start();
        for (const auto vendor : allCases<CloudAIVendor>())
            wait(KeychainStore::remove(keychainAccountOf(vendor)));
    }
    void TearDown() override { keyring.start(); }

    /// The sentence of the refusal, or "built".
    std::string outcome() const {
        try {
            cloud.makeProvider();
            return "built";
        } catch (const HarnwickError& error) {
            return error.what();
        }
    }

    std::string sent(std::string prompt = "Hi") {
        try {
            return wait(cloud.send(std::move(prompt)));
        } catch (const HarnwickError& error) {
            return error.what();
        }
    }

    void optIn(std::string vendor, std::string address = "") {
        settings.cloudVendorID.set(std::move(vendor));
        settings.cloudBaseURL.set(std::move(address));
        settings.cloudPolicy.set(CloudAIPolicy::askEveryTime);
        privacy.grantSessionCloudAuthorization();
    }

    TestKeyring& keyring = TestKeyring::shared();
    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    PrivacyManager privacy{settings, defaults};
    NetworkTransparencyLog networkLog{store};
    OptionalCloudAIService cloud{privacy, settings, networkLog};
};

const std::string off = "Cloud AI is off. Nothing was sent off this device.";
const std::string needsHTTPS = "Cloud AI requires an HTTPS endpoint.";
const std::string needsKey = "Add an API key in Keychain before sending a cloud request.";
const std::string inTests =
    "Cloud requests are not sent during tests. Configure a key on device after changing Never Use Cloud.";

TEST_F(Cloud, RefusesUntilPolicyGrantAddressAndKeyAllowIt) {
    EXPECT_EQ(outcome(), off);
    EXPECT_EQ(sent(), off);
    privacy.grantSessionCloudAuthorization();
    EXPECT_EQ(outcome(), off) << "the policy is still Never Use Cloud";

    optIn("custom");
    EXPECT_EQ(outcome(), "built");
    EXPECT_EQ(cloud.makeProvider()->descriptor().displayName, "Custom HTTPS local-model");
    EXPECT_EQ(cloud.destinationHost(), "llm.example.com");
    settings.cloudBaseURL.set("HTTPS://Models.Example/v1/");
    EXPECT_EQ(outcome(), off) << "another address needs another grant";
    privacy.grantSessionCloudAuthorization();
    EXPECT_EQ(outcome(), "built");
    optIn("custom", "http://models.example/");
    EXPECT_EQ(outcome(), needsHTTPS);
    optIn("custom", "plain words");
    EXPECT_EQ(outcome(), needsHTTPS);
    EXPECT_EQ(cloud.destinationHost(), "plain words");

    optIn("anthropic");
    settings.cloudModelID.set("");
    EXPECT_EQ(sent(), needsKey);
    EXPECT_EQ(wait(cloud.storeKey("  sk-ant-1 \n")),
              "Key saved in the keyring. It never leaves this device except to the HTTPS vendor you confirm.");
    EXPECT_EQ(wait(KeychainStore::get(keychainAccountOf(CloudAIVendor::anthropic))), "sk-ant-1");
    EXPECT_EQ(sent(), inTests);
    EXPECT_EQ(cloud.makeProvider()->descriptor().displayName, "Anthropic claude-3-5-haiku-latest");
    EXPECT_EQ(wait(cloud.storeKey(" \t")), "Key removed from the keyring.");
    EXPECT_EQ(wait(KeychainStore::get(keychainAccountOf(CloudAIVendor::anthropic))), std::nullopt);
    EXPECT_EQ(sent(), needsKey);
    EXPECT_THROW(wait(cloud.storeKey("sk ant")), HarnwickError);
    EXPECT_THAT(networkLog.recent(), IsEmpty()) << "nothing was sent";
}

TEST_F(Cloud, AFailedStoreKeepsTheKeyThatWasThere) {
    optIn("openai");
    wait(cloud.storeKey("old-key"));
    keyring.lock();
    EXPECT_THROW(wait(cloud.storeKey("new-key")), HarnwickError);
    keyring.start();
    EXPECT_EQ(wait(KeychainStore::get(keychainAccountOf(CloudAIVendor::openai))), "old-key");
}

TEST_F(Cloud, TheEngineRoutesToTheVendorOnlyWhenItMayAndBooksEachRequest) {
    ModelManager models{settings, folder.path()};
    LocalLLMEngine engine{{.privacy = privacy, .settings = settings, .modelManager = models, .cloudAI = &cloud}};
    settings.executionMode.set(AIExecutionMode::cloudWithConfirmation);
    settings.cloudVendorID.set("not a vendor");
    flushEffects();
    EXPECT_EQ(*engine.activeLocation, InferenceLocation::demo);

    optIn("not a vendor");
    wait(cloud.storeKey("sk-2"));
    runUntil([&] { return *engine.activeLocation == InferenceLocation::cloud; });
    EXPECT_EQ(*engine.activeModelName, "OpenAI gpt-4o-mini");
    EXPECT_EQ(*engine.lastRouteReason, "Confirmed cloud AI. Prompts leave this device.");

    for (const bool isPrivate : {true, false}) {
        try {
            wait(collectText(engine.streamRequest({.userPrompt = "zebra"}, isPrivate)));
            ADD_FAILURE() << "no request leaves a unit test";
        } catch (const HarnwickError& error) {
            EXPECT_EQ(error.what(), inTests);
        }
    }
    ASSERT_EQ(networkLog.recent().size(), 1u);
    EXPECT_EQ(networkLog.recent()[0].destination, "openai");
    EXPECT_EQ(networkLog.recent()[0].reason, "Confirmed cloud AI request");

    privacy.revokeSessionCloudAuthorization();
    engine.refreshActiveDescriptor();
    EXPECT_EQ(*engine.activeLocation, InferenceLocation::demo);
}

} // namespace
} // namespace Harnwick
