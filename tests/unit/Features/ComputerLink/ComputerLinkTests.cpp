#include "Core/Persistence/RecordStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LinkedComputer.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/ComputerLink/ComputerLinkHostController.h"
#include "Features/ComputerLink/ComputerLinkProvider.h"
#include "Features/ComputerLink/LinkWorkers.h"
#include "Features/ComputerLink/PairingCode.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyManager.h"
#include "Platform/Inference/LlamaCppRuntime.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

namespace Harnwick {
namespace {

using testing::HasSubstr;
using Kind = TLS::Error::Kind;

constexpr auto modelID = "smollm2-360m-instruct-q4";
constexpr auto sayZebra = R"(root ::= "zebra-4711 ok")";

/// What a TCP client gets back for `bytes` sent in the clear, to the end of the connection.
std::string plainExchange(int port, const std::string& bytes) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    EXPECT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string answer;
    std::array<char, 4096> buffer{};
    for (ssize_t count; (count = ::recv(socket, buffer.data(), buffer.size(), 0)) > 0;)
        answer.append(buffer.data(), static_cast<std::size_t>(count));
    ::close(socket);
    return answer;
}

/// A TCP connection that sends `opening` and then nothing more, until it goes out of scope.
class SilentClient {
public:
    SilentClient(int port, std::string_view opening) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        EXPECT_EQ(::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        send(opening);
    }
    SilentClient(const SilentClient&) = delete;
    SilentClient& operator=(const SilentClient&) = delete;
    ~SilentClient() { ::close(socket_); }

    void send(std::string_view bytes) const { ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

    /// Whether the host has closed the connection, waiting at most `timeout`.
    bool isDropped(Duration timeout) const {
        pollfd wait{.fd = socket_, .events = POLLIN};
        if (poll(&wait, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count())) <=
            0)
            return false;
        std::array<char, 256> buffer{};
        return ::recv(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT) <= 0;
    }

private:
    int socket_;
};

/// The first bytes of a TLS record that promises 512 bytes of a handshake.
const std::string_view helloBegun("\x16\x03\x01\x02\x00", 5);

/// The sentence with which a stream ends, or its text.
std::string outcomeOf(GenerationStream stream) {
    try {
        return wait(collectText(std::move(stream)), 250s);
    } catch (const std::exception& error) {
        return error.what();
    }
}

class Link : public testing::Test {
protected:
    void SetUp() override {
        // The test model in the place and size of the catalog model.
        const auto* model = ModelCatalog::item(modelID);
        std::filesystem::copy_file(Directories::resources() / "test-chat-model.gguf",
                                   models.downloader.localURL(modelID));
        std::filesystem::resize_file(models.downloader.localURL(modelID), model->fileSizeBytes);
        models.downloader.refresh();
        runUntil([this] { return models.downloader.isReady(modelID); });
        host->serveForTesting(0, "host-1", key);
        port = PairingCode::decode(host->pairingCode().value()).port;
    }

    template <typename Work>
    auto offMainThread(Work work) {
        return wait(LinkWorkers::shared().run(std::move(work)), 30s);
    }

    ComputerLinkClient::Endpoint endpoint(std::string identity = "host-1") const {
        return {"127.0.0.1", port, {std::move(identity), key}};
    }

    ComputerLinkProvider linked(std::string model = modelID) const {
        return {{.id = std::move(model), .displayName = "SmolLM2", .location = InferenceLocation::linkedMac},
                endpoint()};
    }

    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    PrivacyManager privacy{settings, defaults};
    NetworkTransparencyLog networkLog{store};
    ModelManager models{settings, folder.path()};
    LocalLLMEngine hostEngine{{privacy, settings, models}};
    std::optional<ComputerLinkHostController> host{std::in_place, settings};
    Subscription attached = host->attach(hostEngine, models);
    std::string key = TLS::randomKey();
    int port = 0;
};

TEST_F(Link, AnswersOnlyAClientWithTheKey) {
    const auto health = offMainThread([this] { return ComputerLinkClient::health(endpoint(), 3s); });
    EXPECT_EQ(health.id, "host-1");
    const auto listed = offMainThread([this] { return ComputerLinkClient::models(endpoint(), 3s); });
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, modelID);
    EXPECT_EQ(listed[0].location, InferenceLocation::linkedMac);
    EXPECT_EQ(listed[0].storageBytes, 270'590'880);

    const auto refusal = [this](ComputerLinkClient::Endpoint endpoint) {
        return offMainThread([endpoint] {
            try {
                ComputerLinkClient::health(endpoint, 3s);
                return std::optional<Kind>();
            } catch (const TLS::Error& error) {
                return std::optional(error.kind());
            }
        });
    };
    auto oneBitOff = endpoint();
    oneBitOff.key.key[7] ^= 1;
    EXPECT_EQ(refusal(oneBitOff), Kind::handshakeFailed);
    EXPECT_EQ(refusal(endpoint("host-2")), Kind::handshakeFailed);
    EXPECT_EQ(refusal({"127.0.0.1", 1, endpoint().key}), Kind::unreachable);

    // In the clear, nothing is answered: at most an alert of the handshake, never HTTP.
    const auto plain = offMainThread([this] { return plainExchange(port, "GET /health HTTP/1.1\r\n\r\n"); });
    EXPECT_THAT(plain, testing::Not(HasSubstr("HTTP")));
    EXPECT_THAT(plain, testing::Not(HasSubstr("host-1")));
    // And the host goes on serving.
    EXPECT_EQ(offMainThread([this] { return ComputerLinkClient::health(endpoint(), 3s); }).id, "host-1");
}

TEST_F(Link, ClientsWithoutTheKeyNeverKeepOutOneThatHasIt) {
    // However many connect, say nothing or begin a handshake and stall, a client with the key gets through.
    for (const auto opening : {std::string_view(), helloBegun}) {
        std::vector<std::unique_ptr<SilentClient>> idle;
        for (int index = 0; index < 12; ++index)
            idle.push_back(std::make_unique<SilentClient>(port, opening));
        EXPECT_EQ(offMainThread([this] { return ComputerLinkClient::health(endpoint(), 3s); }).id, "host-1")
            << opening.size();
    }

    // Nor does one hold its place for long: one that says nothing goes within a few seconds, and one that trickles
    // its handshake byte by byte goes at the handshake's limit.
    const SilentClient silent(port, {});
    EXPECT_TRUE(silent.isDropped(6s));
    const SilentClient trickling(port, helloBegun);
    const auto begun = std::chrono::steady_clock::now();
    while (!trickling.isDropped(1s) && std::chrono::steady_clock::now() - begun < 20s)
        trickling.send(std::string(1, '\0'));
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 14s);
}

/// The first record that a client with `key` sends, as a host would have it in.
std::string helloOf(const TLS::PreSharedKey& key) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{.sin_family = AF_INET};
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(listener, 1);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    auto client = std::async(std::launch::async, [&key, port = ntohs(address.sin_port)] {
        EXPECT_THROW(TLS::connect("127.0.0.1", port, key, 2s), TLS::Error);
    });
    const int connection = ::accept(listener, nullptr, nullptr);
    std::string hello;
    std::array<char, 4096> buffer{};
    const auto recordSize = [&hello] {
        return 5 + (std::size_t{static_cast<unsigned char>(hello[3])} << 8 | static_cast<unsigned char>(hello[4]));
    };
    while (hello.size() < 5 || hello.size() < recordSize()) {
        const auto count = ::recv(connection, buffer.data(), buffer.size(), 0);
        if (count <= 0)
            break;
        hello.append(buffer.data(), static_cast<std::size_t>(count));
    }
    ::close(connection);
    ::close(listener);
    client.wait();
    return hello;
}

TEST(LinkHello, NamesTheIdentityOfItsKeyOnlyWhenItIsInWhole) {
    const auto hello = helloOf({"host-1", TLS::randomKey()});
    EXPECT_EQ(TLS::offeredIdentities(hello), std::vector<std::string>{"host-1"});
    // Every piece of it that is cut short, and the same bytes with a record or message of another type, name none.
    for (std::size_t size = 0; size < hello.size(); ++size)
        EXPECT_TRUE(TLS::offeredIdentities(hello.substr(0, size)).empty()) << size;
    for (const std::size_t at : {0, 5}) {
        auto other = hello;
        other[at] = 23;
        EXPECT_TRUE(TLS::offeredIdentities(other).empty()) << at;
    }
}

TEST_F(Link, AHelloSentAgainIsRefusedAtOnceAndTheKeyStillGetsThrough) {
    // As someone on the network would capture it: the host has yet to see it.
    const auto hello = helloOf(endpoint().key);
    const SilentClient first(port, hello);
    // Its binder matches the key, so the host answers, and waits for a Finished that never comes.
    EXPECT_FALSE(first.isDropped(5s));
    // The same bytes again, from one connection after another, are turned away before any answer.
    for (int index = 0; index < 20; ++index) {
        const SilentClient again(port, hello);
        EXPECT_TRUE(again.isDropped(5s)) << index;
    }
    EXPECT_EQ(offMainThread([this] { return ComputerLinkClient::health(endpoint(), 3s); }).id, "host-1");
}

TEST_F(Link, GeneratesOneAtATimeAndStopsWithTheConnection) {
    EXPECT_EQ(outcomeOf(linked().streamGenerate(
                  {.userPrompt = "Say it.", .toolGrammar = sayZebra, .toolCallRequired = true})),
              "zebra-4711 ok");
    EXPECT_THAT(outcomeOf(linked("qwen-none").streamGenerate({.userPrompt = "Hi"})), HasSubstr("no longer has"));

    // A long answer holds the host; a second is refused while it runs.
    auto running = linked().streamGenerate({.userPrompt = "Count from 1 to 2000, one number per line."});
    ASSERT_TRUE(wait(running.next(), 250s));
    EXPECT_THAT(outcomeOf(linked().streamGenerate({.userPrompt = "Hi"})), HasSubstr("answering another request"));

    // Dropping the stream closes the connection, which ends the host's generation at its next batch, even while the
    // host's main thread is busy: the test waits here without running the main loop.
    const auto decoded = ModelContext::decodedBatches();
    {
        [[maybe_unused]] auto dropped = std::move(running);
    }
    // The runtime takes its jobs in turn, so this one runs once the generation has ended.
    auto generationEnded = std::make_shared<std::promise<void>>();
    LlamaCppRuntime::shared().post([generationEnded](const auto&) { generationEnded->set_value(); });
    ASSERT_EQ(generationEnded->get_future().wait_for(stretched(250s)), std::future_status::ready);
    EXPECT_LE(ModelContext::decodedBatches() - decoded, 1u);

    // The next one is taken.
    std::string next = "another request";
    for (int attempt = 0; attempt < 100 && next.find("another request") != std::string::npos; ++attempt)
        next = outcomeOf(
            linked().streamGenerate({.userPrompt = "Say it.", .toolGrammar = sayZebra, .toolCallRequired = true}));
    EXPECT_EQ(next, "zebra-4711 ok");
}

/// A paired computer that always answers with one provider.
class FixedLink : public LinkedComputer {
public:
    std::shared_ptr<LLMProvider> provider;
    std::vector<bool> recorded;

    std::shared_ptr<LLMProvider> activeProvider() const override { return provider; }
    void recordRequest(bool isPrivate) override { recorded.push_back(isPrivate); }
    void didNotAnswer() override { ++failures; }

    int failures = 0;
};

TEST_F(Link, TheEngineAsksTheLinkFirstAndRetriesOnThisDeviceOnce) {
    FixedLink link;
    link.provider = std::make_shared<ComputerLinkProvider>(linked());
    LocalLLMEngine engine({privacy, settings, models});
    engine.setComputerLink(&link);
    EXPECT_NE(*engine.activeLocation, InferenceLocation::linkedMac);
    settings.computerLinkEnabled.set(true);
    flushEffects();
    EXPECT_EQ(*engine.activeLocation, InferenceLocation::linkedMac);
    EXPECT_EQ(*engine.lastRouteReason, "Computer Link: SmolLM2. Prompts travel encrypted to your own computer.");
    EXPECT_EQ(engine.timeoutDuration(*link.provider), 240s);
    EXPECT_EQ(engine.resolveProvider(AITaskKind::chat, 10, false)->descriptor().location, InferenceLocation::onDevice);

    const GenerationRequest request{.userPrompt = "Say it.", .toolGrammar = sayZebra, .toolCallRequired = true};
    EXPECT_EQ(outcomeOf(engine.streamRequest(request, true)), "zebra-4711 ok");
    EXPECT_EQ(*engine.activeLocation, InferenceLocation::linkedMac) << *engine.lastRouteReason;
    EXPECT_EQ(link.recorded, std::vector{true});

    // The host is gone before the first token: this device answers, once, and says why.
    host.reset();
    EXPECT_EQ(outcomeOf(engine.streamRequest(request, false)), "zebra-4711 ok");
    EXPECT_EQ(*engine.activeLocation, InferenceLocation::onDevice);
    EXPECT_THAT(*engine.lastRouteReason, testing::StartsWith("Your computer did not answer — SmolLM2"));
    EXPECT_THAT(*engine.lastRouteReason, testing::EndsWith(" answered on this device instead."));
    EXPECT_EQ(link.recorded, (std::vector{true, false}));
    EXPECT_EQ(link.failures, 1);
    // Learning that the host is gone changes no answer of this device: why it answered stays.
    auto gone = std::exchange(link.provider, nullptr);
    engine.refreshActiveDescriptor();
    EXPECT_EQ(*engine.activeLocation, InferenceLocation::onDevice);
    EXPECT_THAT(*engine.lastRouteReason, testing::StartsWith("Your computer did not answer — SmolLM2"));
    EXPECT_EQ(outcomeOf(engine.streamRequest(request, false)), "zebra-4711 ok");
    EXPECT_THAT(*engine.lastRouteReason, testing::StartsWith("Your computer did not answer — SmolLM2"));
    // Once the computer is back, the route says so.
    link.provider = std::move(gone);
    engine.refreshActiveDescriptor();
    EXPECT_EQ(*engine.lastRouteReason, "Computer Link: SmolLM2. Prompts travel encrypted to your own computer.");

    // Without a model of its own the computer's error stands.
    ASSERT_TRUE(wait(models.remove(*ModelCatalog::item(modelID))));
    flushEffects();
    EXPECT_THAT(outcomeOf(engine.streamRequest(request, false)), HasSubstr("Your computer"));
}

/// The user's computer, answering at once.
class AnsweringComputer : public LLMProvider {
public:
    AnsweringComputer()
        : LLMProvider({.id = modelID, .displayName = "SmolLM2", .location = InferenceLocation::linkedMac}) {}

    GenerationStream streamGenerate(GenerationRequest /*request*/) override {
        co_yield GenerationEvent::finished("ok");
    }
};

TEST_F(Link, AQuestionIsOneEntryInTheLogHoweverManyRequestsItsAnswerTakes) {
    FixedLink link;
    link.provider = std::make_shared<AnsweringComputer>();
    LocalLLMEngine engine({privacy, settings, models});
    engine.setComputerLink(&link);
    settings.computerLinkEnabled.set(true);
    flushEffects();

    const auto draftAndReview = UUID::generate();
    const std::vector<std::optional<UUID>> answers{draftAndReview, draftAndReview, draftAndReview, UUID::generate(),
                                                   // Requests that are no question's, such as an agent's steps.
                                                   std::nullopt, std::nullopt};
    for (const auto& answer : answers)
        EXPECT_EQ(outcomeOf(engine.stream({.userText = "Hi", .answerID = answer})), "ok");
    EXPECT_EQ(link.recorded, std::vector<bool>(4, false));
}

} // namespace
} // namespace Harnwick
