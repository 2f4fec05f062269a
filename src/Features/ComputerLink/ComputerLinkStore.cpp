#include "Features/ComputerLink/ComputerLinkStore.h"

#include "Core/Persistence/KeychainStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/ComputerLink/ComputerLinkProvider.h"
#include "Features/ComputerLink/LinkWorkers.h"
#include "Features/ComputerLink/PairingCode.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/UserDefaults.h"

#include <fmt/format.h>

namespace Harnwick {

constexpr auto jsonFields(const ComputerLinkStore::Pairing*) {
    using Pairing = ComputerLinkStore::Pairing;
    return std::tuple(JSONField("name", &Pairing::name), JSONField("id", &Pairing::id),
                      JSONField("addresses", &Pairing::addresses), JSONField("port", &Pairing::port),
                      JSONField("model", &Pairing::modelID));
}

namespace {

struct ProbeResult {
    ComputerLinkStore::Reachability reachability = ComputerLinkStore::Reachability::unreachable;
    std::optional<std::string> address;
    std::vector<ModelDescriptor> models;
};

ProbeResult probeAddresses(const ComputerLinkStore::Pairing& pairing, const std::string& key,
                           const std::stop_token& stop) {
    using enum ComputerLinkStore::Reachability;
    bool refused = false;
    for (const auto& address : pairing.addresses) {
        if (stop.stop_requested())
            break;
        const ComputerLinkClient::Endpoint endpoint{address, pairing.port, {pairing.id, key}};
        try {
            // Another computer that happens to have the address is not ours.
            if (ComputerLinkClient::health(endpoint, ComputerLinkStore::probeTimeout, stop).id != pairing.id)
                continue;
            return {reachable, address, ComputerLinkClient::models(endpoint, ComputerLinkStore::probeTimeout, stop)};
        } catch (const TLS::Error& error) {
            // A good connection whose handshake fails: the host holds another key.
            refused = refused || error.kind() == TLS::Error::Kind::handshakeFailed;
        } catch (const std::exception&) {
            // Not a host of ours at this address.
        }
    }
    return {refused ? keyRejected : unreachable};
}

} // namespace

ComputerLinkStore::ComputerLinkStore(Services services) : services_(std::move(services)) {
    pairing.set(services_.defaults.get<Pairing>(pairingKey));
    if (isLinked())
        tasks_.spawn(loadKey());
}

ComputerLinkStore::~ComputerLinkStore() = default;

Task<> ComputerLinkStore::loadKey() {
    try {
        const auto stored = co_await KeychainStore::get(keyringAccount);
        const auto key = stored ? Base64URL::decode(*stored) : std::nullopt;
        if (!key || key->size() != TLS::keySize) {
            problem.set("The key of this pairing is missing from the keyring. Pair again.");
            co_return;
        }
        key_ = *key;
        hasKey_.set(true);
        problem.set("");
    } catch (const std::exception& error) {
        problem.set(error.what());
        co_return;
    }
    lastRefresh_ = Date::now();
    probe_.replace(probe());
}

std::string ComputerLinkStore::statusText() const {
    const auto& saved = *pairing;
    if (!saved)
        return "";
    if (!problem->empty())
        return *problem;
    switch (*reachability) {
    case Reachability::reachable: return fmt::format("Connected to {}", saved->name);
    case Reachability::unreachable: return fmt::format("{} is not reachable", saved->name);
    case Reachability::keyRejected: return fmt::format("{} has a new pairing code. Pair again.", saved->name);
    case Reachability::unknown:
    case Reachability::probing: break;
    }
    return fmt::format("Looking for {}…", saved->name);
}

std::shared_ptr<LLMProvider> ComputerLinkStore::activeProvider() const {
    const auto& saved = *pairing;
    if (!services_.settings.computerLinkEnabled.get() || !saved || !*hasKey_ || !*endpoint_ || !saved->modelID)
        return nullptr;
    const auto& listed = *models;
    const auto model = std::ranges::find(listed, *saved->modelID, &ModelDescriptor::id);
    if (model == listed.end())
        return nullptr;
    return std::make_shared<ComputerLinkProvider>(
        *model, ComputerLinkClient::Endpoint{**endpoint_, saved->port, {saved->id, key_}});
}

void ComputerLinkStore::recordRequest(bool isPrivate) {
    const auto& saved = *pairing;
    if (isPrivate || !saved || !*endpoint_)
        return;
    services_.networkLog.record({.destination = fmt::format("{} ({})", saved->name, **endpoint_),
                                 .reason = "Computer Link request to your computer",
                                 .dataCategory = "prompts",
                                 .initiatedByAI = true});
}

void ComputerLinkStore::didNotAnswer() {
    lastRefresh_.reset();
    refreshIfLinked();
}

void ComputerLinkStore::refreshIfLinked() {
    if (!isLinked() || !*hasKey_)
        return;
    const auto now = Date::now();
    if (lastRefresh_ && now - *lastRefresh_ <= refreshInterval)
        return;
    lastRefresh_ = now;
    probe_.replace(probe());
}

Task<> ComputerLinkStore::probe() {
    const auto saved = *pairing;
    if (!saved)
        co_return;
    if (*reachability != Reachability::reachable)
        reachability.set(Reachability::probing);
    auto result = co_await LinkWorkers::shared().run(
        [saved = *saved, key = key_](const std::stop_token& stop) { return probeAddresses(saved, key, stop); });
    reachability.set(result.reachability);
    endpoint_.set(result.address);
    if (result.reachability != Reachability::reachable)
        co_return;
    models.set(std::move(result.models));
    // The first model, until the user chooses one; and another when the chosen one has gone.
    const auto& listed = *models;
    if (!listed.empty() &&
        (!saved->modelID || std::ranges::find(listed, *saved->modelID, &ModelDescriptor::id) == listed.end()))
        chooseModel(listed.front().id);
}

Task<bool> ComputerLinkStore::pair(std::string text) {
    auto code = PairingCode::decode(text);
    if (services_.ownHostID && (co_await services_.ownHostID()) == code.id)
        throw PairingCodeError("This is this computer’s own pairing code. Paste the code of the other computer.");
    // The record first, which the settings file may refuse; then the key, without which it would be of no use.
    const auto before = *pairing;
    Pairing paired{code.name, code.id, code.addresses, code.port, std::nullopt};
    if (!services_.defaults.change(pairingKey, JSON(paired)))
        co_return false;
    try {
        co_await KeychainStore::set(Base64URL::encode(code.key), keyringAccount);
    } catch (const std::exception&) {
        services_.defaults.set(pairingKey, before ? JSON(*before) : JSON());
        throw;
    }
    probe_.cancel();
    key_ = code.key;
    hasKey_.set(true);
    problem.set("");
    models.set({});
    endpoint_.set(std::nullopt);
    reachability.set(Reachability::unknown);
    pairing.set(std::move(paired));
    lastRefresh_ = Date::now();
    // The store's own task, so that the probe ends well even when the screen that paired goes away.
    probe_.replace(probe());
    co_return true;
}

Task<bool> ComputerLinkStore::unlink() {
    // Refused by the settings file, the pairing stays whole, key and all.
    const auto before = *pairing;
    if (!services_.defaults.change(pairingKey, nullptr))
        co_return false;
    try {
        co_await KeychainStore::remove(keyringAccount);
    } catch (const std::exception&) {
        if (before)
            services_.defaults.set(pairingKey, JSON(*before));
        throw;
    }
    probe_.cancel();
    pairing.set(std::nullopt);
    key_.clear();
    hasKey_.set(false);
    endpoint_.set(std::nullopt);
    models.set({});
    problem.set("");
    reachability.set(Reachability::unknown);
    lastRefresh_.reset();
    co_return true;
}

void ComputerLinkStore::chooseModel(const std::string& id) {
    if (!isLinked())
        return;
    auto chosen = **pairing;
    chosen.modelID = id;
    // Refused by the settings file, the choice stays as it was.
    if (services_.defaults.change(pairingKey, JSON(chosen)))
        pairing.set(std::move(chosen));
}

} // namespace Harnwick
