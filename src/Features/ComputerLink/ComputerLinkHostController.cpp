#include "Features/ComputerLink/ComputerLinkHostController.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/AppLog.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/AI/LocalLLMEngine.h"
#include "Features/AIModels/ModelManager.h"
#include "Features/ComputerLink/LinkMessages.h"
#include "Features/ComputerLink/LinkRequestParser.h"
#include "Features/ComputerLink/PairingCode.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Base/Random.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Observation/Effect.h"
#include "Platform/TLS/TLS.h"
#include "Platform/Text/Encoding.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <future>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

namespace Harnwick {
namespace {

constexpr Logger linkLog(AppLog::subsystem, "computerlink");

/// Nothing is read before the handshake, and a connection that goes quiet is dropped. A client with the key sends its
/// first bytes as soon as it has connected, and its request as soon as it has shaken hands.
constexpr Duration firstBytesTimeout = 3s;
constexpr Duration handshakeTimeout = 10s;
constexpr Duration idleTimeout = 30s;
constexpr Duration mainThreadTimeout = 10s;
constexpr std::size_t readSize = 64 * 1024;
/// Of those that have yet to prove the key, and again of those that have.
constexpr int mostConnections = 8;

struct Token {
    std::string id;
    std::string key;
};

std::optional<Token> parseToken(std::string_view text) {
    const auto object = parseJSON(text);
    if (!object)
        return std::nullopt;
    const auto id = memberAs<std::string>(*object, "id");
    const auto key = Base64URL::decode(memberAs<std::string>(*object, "key").value_or(""));
    if (!id || id->empty() || !key || key->size() != TLS::keySize)
        return std::nullopt;
    return Token{*id, *key};
}

std::string tokenText(const Token& token) {
    return jsonText({{"id", token.id}, {"key", Base64URL::encode(token.key)}});
}

std::string response(int status, std::string_view body) {
    const auto* reason = [status] {
        switch (status) {
        case 200: return "OK";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 409: return "Conflict";
        case 413: return "Content Too Large";
        default: return "Service Unavailable";
        }
    }();
    return fmt::format("HTTP/1.1 {} {}\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
                       "Cache-Control: no-store\r\nConnection: close\r\n\r\n{}",
                       status, reason, body.size(), body);
}

std::string failure(int status, std::string_view message) {
    return response(status, jsonText({{"message", message}}));
}

/// Carries a generation's events from the main thread to the connection's thread, which alone touches the
/// connection. Its descriptor becomes readable when there is something to take.
class EventQueue {
public:
    EventQueue() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;
    ~EventQueue() { ::close(wake_); }

    void send(std::string bytes, bool isLast = false) {
        const std::scoped_lock lock(mutex_);
        if (isFinished_)
            return;
        pending_ += bytes;
        isFinished_ = isLast;
        eventfd_write(wake_, 1);
    }

    /// What was sent, and whether that was all.
    std::pair<std::string, bool> take() {
        eventfd_t count = 0;
        eventfd_read(wake_, &count);
        const std::scoped_lock lock(mutex_);
        return {std::exchange(pending_, {}), isFinished_};
    }

    int descriptor() const { return wake_; }

    /// The generation's own stop, which it looks at before each batch. The connection's thread asks for it as soon as
    /// the client has gone, without waiting for the main thread, which may be busy with the window.
    std::stop_token clientGone() const { return clientGone_.get_token(); }
    void leave() { clientGone_.request_stop(); }

private:
    int wake_;
    std::mutex mutex_;
    std::string pending_;
    bool isFinished_ = false;
    std::stop_source clientGone_;
};

} // namespace

/// What the main thread does for the connections.
struct ComputerLinkHostController::Core : Pinned {
    struct Window {
        LocalLLMEngine* llm;
        ModelManager* models;
        std::uint64_t number;
    };

    std::vector<Window> windows;
    std::uint64_t lastNumber = 0;
    TaskScope generation;

    std::vector<ModelDescriptor> models() const {
        std::vector<ModelDescriptor> models;
        if (windows.empty())
            return models;
        for (const auto& model : windows.front().models->installed()) {
            if (auto descriptor = model.descriptor(); descriptor.capabilities.generate)
                models.push_back(std::move(descriptor));
        }
        return models;
    }

    /// 200 once the generation runs, or the status that refuses it.
    int start(const std::shared_ptr<EventQueue>& events, LinkMessages::Generate generate) {
        if (windows.empty())
            return 503;
        const auto listed = models();
        if (std::ranges::find(listed, generate.modelID, &ModelDescriptor::id) == listed.end())
            return 404;
        auto& llm = *windows.front().llm;
        auto provider = llm.provider(generate.modelID);
        // The model is installed but cannot run now, such as for want of memory: nothing else answers instead.
        if (provider->descriptor().location != InferenceLocation::onDevice ||
            provider->descriptor().id != generate.modelID)
            return 503;
        generate.request.maxTokens = std::min(generate.request.maxTokens, llm.clampedMaxTokens());
        generation.replace(run(events, std::move(provider), std::move(generate.request)));
        return 200;
    }

    static Task<> run(std::shared_ptr<EventQueue> events, std::shared_ptr<LLMProvider> provider,
                      GenerationRequest request) {
        try {
            auto stream = provider->streamGenerate(std::move(request));
            while (auto event = co_await stream.next())
                events->send(LinkMessages::event(*event));
            events->send(LinkMessages::endEvent(), true);
        } catch (const std::exception& error) {
            const auto* harnwick = dynamic_cast<const HarnwickError*>(&error);
            events->send(LinkMessages::errorEvent(harnwick ? error.what() : "This computer could not answer."), true);
        }
    }
};

/// What the listener's and the connections' threads share with the main thread.
struct ComputerLinkHostController::Shared {
    std::mutex mutex;
    Token token;
    std::string name = Network::computerName();
    std::weak_ptr<Core> core;
    std::atomic<bool> isGenerating = false;
    std::shared_ptr<TLS::Listener> listener;
    std::thread thread;

    /// Takes a new connection's place, or none. Connections that have yet to prove the key hold at most
    /// `mostConnections` places, and those that have proved it as many more, so that no number of clients without the
    /// key ever takes the place of one that has it: a connection that has proved the key makes room only for another
    /// that has, once that one has. While the places of the first kind are full, one whose hello offers none of our
    /// keys, from the address that holds the most such places, and of its the oldest, makes room for a newcomer; but
    /// for a newcomer that offers none, never one whose client's bytes are being read nor one that offers ours.
    /// A newcomer that nothing makes room for is turned away at once: the listener never waits for a place.
    std::optional<std::uint64_t> admit(const TLS::Listener::Accepted& accepted);
    /// What the connection's handshake does. Once its handshake has ended, which proves the key, it takes a place
    /// among those that have, where the oldest that has yet to send its request makes room for it when they are full.
    /// Until then it is a newcomer as any other, even though its hello matched the key: a hello captured from the
    /// paired computer and sent again matches it too, and only the paired computer can end the handshake.
    void stepped(std::uint64_t number, TLS::HandshakeStep);
    /// The connection has sent its whole request, and keeps its place until it ends.
    void settled(std::uint64_t number);
    void leave(std::uint64_t number);
    std::optional<std::string> keyFor(std::string_view identity) {
        const std::scoped_lock lock(mutex);
        if (token.id.empty() || identity != token.id)
            return std::nullopt;
        return token.key;
    }

    /// Runs `work` on the main thread and waits for it. None when the window or the process is going.
    template <typename T>
    std::optional<T> onMainThread(std::function<T(Core&)> work) {
        auto promise = std::make_shared<std::promise<std::optional<T>>>();
        auto future = promise->get_future();
        MainLoop::post([core = core, work = std::move(work), promise] {
            const auto alive = core.lock();
            promise->set_value(alive ? std::optional<T>(work(*alive)) : std::nullopt);
        });
        if (future.wait_for(mainThreadTimeout) != std::future_status::ready)
            return std::nullopt;
        return future.get();
    }

    void cancelGeneration() {
        MainLoop::post([core = core] {
            if (const auto alive = core.lock())
                alive->generation.cancel();
        });
    }

    /// Reads the request of connection `place` and answers it.
    void serve(TLS::Connection connection, std::uint64_t place);
    void generate(TLS::Connection& connection, const std::string& body);

private:
    struct Place {
        std::uint64_t number;
        /// A copy of the socket until the request is in, through which another thread can end it; -1 after.
        int waiting;
        std::string peer;
        /// Its hello offers one of our keys, which it has yet to prove.
        bool offersKey = false;
        /// Its handshake has ended, which proves the key.
        bool hasKey = false;
        /// Its thread takes up what the client has sent.
        bool isReading = false;
    };

    /// The place that makes room among those that `mayGo` lets go, for a newcomer from `peer`; `places_.end()` when
    /// none may.
    std::vector<Place>::iterator leaving(const std::string& peer, const std::function<bool(const Place&)>& mayGo);
    /// Ends a place's connection: its thread's handshake or read ends at once, and its thread with it.
    void end(std::vector<Place>::iterator place);

    std::mutex placesMutex_;
    std::vector<Place> places_;
    std::uint64_t lastPlace_ = 0;
};

std::vector<ComputerLinkHostController::Shared::Place>::iterator
ComputerLinkHostController::Shared::leaving(const std::string& peer, const std::function<bool(const Place&)>& mayGo) {
    // The newcomer counts for its address. Only places that could go count, so that the connections that an address
    // holds with the key never make its others the first to go.
    std::map<std::string_view, int> held{{peer, 1}};
    std::vector<std::vector<Place>::iterator> candidates;
    for (auto place = places_.begin(); place != places_.end(); ++place) {
        if (place->waiting >= 0 && mayGo(*place)) {
            ++held[place->peer];
            candidates.push_back(place);
        }
    }
    auto chosen = places_.end();
    // In the order of arrival, so the first found of an address is its oldest.
    for (const auto place : candidates) {
        if (chosen == places_.end() || held[place->peer] > held[chosen->peer])
            chosen = place;
    }
    return chosen;
}

void ComputerLinkHostController::Shared::end(std::vector<Place>::iterator place) {
    ::shutdown(place->waiting, SHUT_RDWR);
    ::close(place->waiting);
    places_.erase(place);
}

std::optional<std::uint64_t> ComputerLinkHostController::Shared::admit(const TLS::Listener::Accepted& accepted) {
    const std::scoped_lock lock(placesMutex_);
    const auto unproved = std::ranges::count_if(places_, [](const Place& place) { return !place.hasKey; });
    if (unproved >= mostConnections) {
        // A place whose client has spoken and is being heard stays: its bytes wait for its thread, or its thread reads
        // them. A client with the key sends its hello as soon as it has connected.
        const auto isHeard = [](const Place& place) {
            int unread = 0;
            return place.isReading || (ioctl(place.waiting, FIONREAD, &unread) == 0 && unread > 0);
        };
        const auto mayGo = [&](bool offersKey, bool evenHeard) {
            return [&isHeard, offersKey, evenHeard](const Place& place) {
                return !place.hasKey && place.offersKey == offersKey && (evenHeard || !isHeard(place));
            };
        };
        auto leaves = leaving(accepted.peer, mayGo(false, false));
        // One that offers our key goes before none of those that offer none: on a busy computer, the threads of all
        // of them may have yet to read what their clients sent.
        if (leaves == places_.end() && accepted.offersKnownKey)
            leaves = leaving(accepted.peer, mayGo(false, true));
        if (leaves == places_.end() && accepted.offersKnownKey)
            leaves = leaving(accepted.peer, mayGo(true, false));
        if (leaves == places_.end())
            return std::nullopt;
        end(leaves);
    }
    const int copy = fcntl(accepted.socket, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return std::nullopt;
    places_.push_back(
        {.number = ++lastPlace_, .waiting = copy, .peer = accepted.peer, .offersKey = accepted.offersKnownKey});
    return lastPlace_;
}

void ComputerLinkHostController::Shared::stepped(std::uint64_t number, TLS::HandshakeStep step) {
    const std::scoped_lock lock(placesMutex_);
    const auto place = std::ranges::find(places_, number, &Place::number);
    if (place == places_.end())
        return;
    place->isReading = step == TLS::HandshakeStep::reading;
    if (step != TLS::HandshakeStep::keyProved || place->hasKey)
        return;
    place->hasKey = true;
    const auto proved = std::ranges::count_if(places_, [](const Place& each) { return each.hasKey; });
    if (proved <= mostConnections)
        return;
    // Of the others that have proved the key and not yet sent their request; else this one.
    const auto leaves =
        leaving(place->peer, [number](const Place& each) { return each.hasKey && each.number != number; });
    end(leaves != places_.end() ? leaves : place);
}

void ComputerLinkHostController::Shared::settled(std::uint64_t number) {
    const std::scoped_lock lock(placesMutex_);
    if (const auto place = std::ranges::find(places_, number, &Place::number); place != places_.end())
        ::close(std::exchange(place->waiting, -1));
}

void ComputerLinkHostController::Shared::leave(std::uint64_t number) {
    const std::scoped_lock lock(placesMutex_);
    if (const auto place = std::ranges::find(places_, number, &Place::number); place != places_.end()) {
        if (place->waiting >= 0)
            ::close(place->waiting);
        places_.erase(place);
    }
}

void ComputerLinkHostController::Shared::serve(TLS::Connection connection, std::uint64_t place) {
    LinkRequestParser parser;
    // A client with the key that says nothing holds its place no longer than one still shaking hands, and makes room
    // for another with the key.
    for (bool isFirst = true; parser.state() == LinkRequestParser::State::incomplete; isFirst = false) {
        const auto bytes = connection.read(readSize, isFirst ? firstBytesTimeout : idleTimeout);
        if (bytes.empty())
            return;
        parser.feed(bytes);
    }
    settled(place);
    if (parser.state() != LinkRequestParser::State::complete) {
        const bool tooLarge = parser.state() == LinkRequestParser::State::tooLarge;
        return connection.write(failure(tooLarge ? 413 : 400, tooLarge ? "Too large." : "Bad request."));
    }
    const auto& request = parser.request();
    const auto expects = [&](std::string_view method) {
        if (request.method == method)
            return true;
        connection.write(failure(405, "Method not allowed."));
        return false;
    };
    if (request.path == "/health") {
        if (expects("GET")) {
            const auto id = [this] {
                const std::scoped_lock lock(mutex);
                return token.id;
            }();
            connection.write(response(200, LinkMessages::encode(LinkMessages::Health{name, id})));
        }
    } else if (request.path == "/v1/models") {
        if (!expects("GET"))
            return;
        const auto models = onMainThread<std::vector<ModelDescriptor>>([](Core& core) { return core.models(); });
        connection.write(models ? response(200, LinkMessages::encode(*models)) : failure(503, "Not serving."));
    } else if (request.path == "/veltrose/v1/generate") {
        if (expects("POST"))
            generate(connection, request.body);
    } else {
        connection.write(failure(404, "Not found."));
    }
}

void ComputerLinkHostController::Shared::generate(TLS::Connection& connection, const std::string& body) {
    auto generation = LinkMessages::decodeGenerate(body);
    if (!generation)
        return connection.write(failure(400, "Bad request."));
    // One generation at a time, for every window and client.
    if (isGenerating.exchange(true))
        return connection.write(failure(409, "This computer is answering another request."));
    const ScopeExit done([this] { isGenerating = false; });

    auto events = std::make_shared<EventQueue>();
    generation->request.stop = events->clientGone();
    const auto status = onMainThread<int>([events, generation = std::move(*generation)](Core& core) mutable {
        return core.start(events, std::move(generation));
    });
    if (status != 200)
        return connection.write(failure(status.value_or(503), status == 404 ? "No such model." : "Not serving."));

    // Unless the generation ended by itself, it ends with the connection, at its next batch.
    bool isFinished = false;
    const ScopeExit cancel([&] {
        if (isFinished)
            return;
        events->leave();
        cancelGeneration();
    });
    connection.write("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
                     "Connection: close\r\n\r\n");
    while (true) {
        std::array<pollfd, 2> waits{pollfd{.fd = connection.descriptor(), .events = POLLIN},
                                    pollfd{.fd = events->descriptor(), .events = POLLIN}};
        if (!connection.hasPending() && poll(waits.data(), waits.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents & POLLIN) {
            auto [bytes, isLast] = events->take();
            connection.write(bytes);
            if (isLast) {
                isFinished = true;
                return;
            }
        }
        if (connection.hasPending() || waits[0].revents) {
            // The client sends nothing more: what comes is its end.
            try {
                if (connection.read(readSize, 1s).empty())
                    return;
            } catch (const TLS::Error& error) {
                if (error.kind() != TLS::Error::Kind::timedOut)
                    return;
            }
        }
    }
}

ComputerLinkHostController::ComputerLinkHostController(SettingsStore& settings)
    : settings_(settings), core_(std::make_shared<Core>()), shared_(std::make_shared<Shared>()) {
    shared_->core = core_;
}

ComputerLinkHostController::~ComputerLinkHostController() {
    stop();
}

Subscription ComputerLinkHostController::attach(LocalLLMEngine& llm, ModelManager& models) {
    const auto number = ++core_->lastNumber;
    core_->windows.push_back({&llm, &models, number});
    return Subscription::endingWith([core = std::weak_ptr(core_), number] {
        if (const auto alive = core.lock()) {
            // The window's engine is going: what it generates for a client goes too.
            if (!alive->windows.empty() && alive->windows.front().number == number)
                alive->generation.cancel();
            std::erase_if(alive->windows, [number](const Core::Window& window) { return window.number == number; });
        }
    });
}

void ComputerLinkHostController::startIfEnabled() {
    if (AppLaunch::isRunningUnitTests() || follow_)
        return;
    follow_ = observe([this] { return settings_.computerLinkServing.get(); },
                      [this](bool isOn) {
                          if (isOn)
                              tasks_.replace(start());
                          else
                              stop();
                      });
}

Task<> ComputerLinkHostController::start() {
    status.set(Status::starting);
    problem.set("");
    try {
        const auto stored = co_await KeychainStore::get(keyringAccount);
        auto token = stored ? parseToken(*stored) : std::nullopt;
        if (!token) {
            token = Token{Hex::encode(Random::bytes(16)), TLS::randomKey()};
            co_await KeychainStore::set(tokenText(*token), keyringAccount);
        }
        const std::scoped_lock lock(shared_->mutex);
        shared_->token = std::move(*token);
    } catch (const std::exception& error) {
        status.set(Status::failed);
        problem.set(error.what());
        co_return;
    }
    listen(port);
}

void ComputerLinkHostController::serveForTesting(int port, std::string id, std::string key) {
    {
        const std::scoped_lock lock(shared_->mutex);
        shared_->token = {std::move(id), std::move(key)};
    }
    listen(port);
}

void ComputerLinkHostController::listen(int port) {
    stopListening();
    std::shared_ptr<TLS::Listener> listener;
    try {
        listener = std::make_shared<TLS::Listener>(
            port, [shared = shared_.get()](std::string_view identity) { return shared->keyFor(identity); });
    } catch (const TLS::Error& error) {
        const bool inUse = error.kind() == TLS::Error::Kind::addressInUse;
        status.set(inUse ? Status::portInUse : Status::failed);
        problem.set(inUse ? fmt::format("Port {} is in use.", port) : error.what());
        return;
    }
    shared_->listener = listener;
    shared_->thread = std::thread([shared = shared_, listener] {
        while (const auto accepted = listener->acceptSocket()) {
            const auto place = shared->admit(*accepted);
            if (!place) {
                ::close(accepted->socket);
                continue;
            }
            std::thread([shared, listener, socket = accepted->socket, place = *place] {
                const ScopeExit leave([&] { shared->leave(place); });
                try {
                    auto connection =
                        listener->handshake(socket, firstBytesTimeout, handshakeTimeout,
                                            [&](TLS::HandshakeStep step) { shared->stepped(place, step); });
                    shared->serve(std::move(connection), place);
                } catch (const std::exception&) {
                    // A client without the key, or one that went away. What it sent is not written down.
                }
            }).detach();
        }
    });
    status.set(Status::serving);
    linkLog.info("Serving models");
}

void ComputerLinkHostController::stop() {
    tasks_.cancel();
    stopListening();
    status.set(Status::off);
}

void ComputerLinkHostController::stopListening() {
    if (const auto listener = std::exchange(shared_->listener, nullptr)) {
        listener->close();
        shared_->thread.join();
        linkLog.info("Stopped serving models");
    }
    core_->generation.cancel();
}

std::optional<std::string> ComputerLinkHostController::pairingCode() const {
    const std::scoped_lock lock(shared_->mutex);
    if (shared_->token.id.empty() || !shared_->listener)
        return std::nullopt;
    return PairingCode{.name = shared_->name,
                       .id = shared_->token.id,
                       .addresses = Network::localAddresses(),
                       .port = shared_->listener->port(),
                       .key = shared_->token.key}
        .text();
}

Task<> ComputerLinkHostController::makeNewCode() {
    Token token;
    {
        const std::scoped_lock lock(shared_->mutex);
        token = shared_->token;
    }
    if (token.id.empty())
        token.id = Hex::encode(Random::bytes(16));
    token.key = TLS::randomKey();
    // The keyring replaces the old key in one step; until it has, the old one serves.
    co_await KeychainStore::set(tokenText(token), keyringAccount);
    const std::scoped_lock lock(shared_->mutex);
    shared_->token = std::move(token);
}

Task<std::optional<std::string>> ComputerLinkHostController::hostID() {
    {
        const std::scoped_lock lock(shared_->mutex);
        if (!shared_->token.id.empty())
            co_return shared_->token.id;
    }
    const auto stored = co_await KeychainStore::get(keyringAccount);
    const auto token = stored ? parseToken(*stored) : std::nullopt;
    co_return token ? std::optional(token->id) : std::nullopt;
}

} // namespace Harnwick
