#pragma once

#include "Features/AI/LLMProvider.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Subscription.h"
#include "Platform/Observation/Observable.h"

namespace Harnwick {

class LocalLLMEngine;
class ModelManager;
class SettingsStore;

/// Serves this computer's installed models to the user's other computers, while the setting asks for it. One for the
/// process, since there is one port: the listener has a thread of its own, and each connection another. It generates
/// with a window's on-device provider for the model asked for, never through that window's routing, so a request
/// never goes on to a server, a cloud or a third computer.
class ComputerLinkHostController : Pinned {
public:
    static constexpr int port = 4851;
    static constexpr auto keyringAccount = "computer-link-host-token";

    enum class Status { off, starting, serving, portInUse, failed };

    explicit ComputerLinkHostController(SettingsStore& settings);
    ~ComputerLinkHostController();

    /// A window that can serve, for as long as the subscription is held. The first such window serves.
    Subscription attach(LocalLLMEngine& llm, ModelManager& models);

    /// Follows the setting from now on, unless the process runs unit tests. A second call does nothing.
    void startIfEnabled();

    Observable<Status> status{Status::off};
    /// Why it is not serving: the keyring's complaint, for one.
    Observable<std::string> problem;
    /// What a second computer pastes; none until the key has been read.
    std::optional<std::string> pairingCode() const;
    /// Replaces the key: computers paired with the old one can no longer connect.
    Task<> makeNewCode();
    /// The id with which this computer serves; none while it has never served.
    Task<std::optional<std::string>> hostID();

    /// For tests: serves on another port, without the setting.
    void serveForTesting(int port, std::string id, std::string key);

private:
    struct Shared;
    struct Core;

    Task<> start();
    void stop();
    void stopListening();
    void listen(int port);

    SettingsStore& settings_;
    std::shared_ptr<Core> core_;
    std::shared_ptr<Shared> shared_;
    Subscription follow_;
    TaskScope tasks_;
};

} // namespace Harnwick
