#pragma once

#include "Features/AI/LinkedComputer.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Date.h"
#include "Platform/Observation/Observable.h"

#include <functional>

namespace Harnwick {

class NetworkTransparencyLog;
class SettingsStore;
class UserDefaults;

/// This computer's pairing with another that shares its models, and whether that one answers. The pairing is in the
/// user defaults, its key in the keyring; both are read once, the key off the main thread.
class ComputerLinkStore : public LinkedComputer, Pinned {
public:
    static constexpr auto pairingKey = "hwkx.computerLink.pairing";
    static constexpr auto keyringAccount = "computer-link-pairing-token";
    /// Probes closer together than this are not repeated.
    static constexpr Duration refreshInterval = 5s;
    /// For connecting, and as long again for the handshake, at each address.
    static constexpr Duration probeTimeout = 3s;

    struct Pairing {
        std::string name;
        std::string id;
        std::vector<std::string> addresses;
        int port = 0;
        std::optional<std::string> modelID;

        bool operator==(const Pairing&) const = default;
    };

    enum class Reachability { unknown, probing, reachable, unreachable, keyRejected };

    struct Services {
        SettingsStore& settings;
        NetworkTransparencyLog& networkLog;
        UserDefaults& defaults;
        /// The id with which this computer itself serves, if it has one.
        std::function<Task<std::optional<std::string>>()> ownHostID;
    };

    explicit ComputerLinkStore(Services services);
    ~ComputerLinkStore();

    Observable<std::optional<Pairing>> pairing;
    Observable<Reachability> reachability{Reachability::unknown};
    /// The models of the paired computer, as it last listed them.
    Observable<std::vector<ModelDescriptor>> models;
    /// The keyring's complaint, when it has one.
    Observable<std::string> problem;

    /// A pairing is saved, whether the other computer answers or not.
    bool isLinked() const { return pairing->has_value(); }
    /// "Connected to NAME" and the like; empty without a pairing.
    std::string statusText() const;

    std::shared_ptr<LLMProvider> activeProvider() const override;
    void recordRequest(bool isPrivate) override;
    /// Probes at once, however recent the last probe.
    void didNotAnswer() override;

    /// Probes the saved addresses again, unless the last probe began within `refreshInterval`. Returns at once.
    void refreshIfLinked();

    /// Replaces any pairing with that of `code`, and starts probing it. Throws `PairingCodeError`, or the keyring's
    /// error; either way nothing is saved. False when the settings file refused it, which the user defaults tell.
    Task<bool> pair(std::string code);
    /// Forgets the pairing and removes its key. Throws the keyring's error, and then keeps the pairing. False when
    /// the settings file refused it, which keeps the pairing too.
    Task<bool> unlink();
    void chooseModel(const std::string& id);

private:
    Task<> loadKey();
    Task<> probe();

    Services services_;
    std::string key_;
    Observable<bool> hasKey_;
    Observable<std::optional<std::string>> endpoint_;
    std::optional<Date> lastRefresh_;
    TaskScope probe_;
    TaskScope tasks_;
};

} // namespace Harnwick
