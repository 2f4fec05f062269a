#pragma once

#include "Features/AI/Providers/CloudHTTPSProvider.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Subscription.h"
#include "Platform/Observation/Observable.h"

#include <set>

namespace Harnwick {

class NetworkTransparencyLog;
class PrivacyManager;
class SettingsStore;

/// The cloud vendor that the user opted in to, as the settings and the keyring name it at the time of each call.
/// Nothing is sent unless the policy allows the cloud and this window's session was granted the present vendor
/// and address.
class OptionalCloudAIService : Pinned {
public:
    OptionalCloudAIService(PrivacyManager& privacy, const SettingsStore& settings, NetworkTransparencyLog& networkLog);

    CloudAIVendor vendor() const;
    /// The host that requests go to, or the address as it was typed when it has none.
    std::string destinationHost() const;

    /// Contacts nobody and waits for nothing. Throws `HarnwickError` when the cloud may not be used now, the
    /// address is not HTTPS, or no key is known to be stored for a vendor that needs one.
    std::shared_ptr<CloudHTTPSProvider> makeProvider() const;
    /// Writes the network log's entry of one request of the assistant.
    void recordRequest(bool isPrivate);

    /// Sends one prompt outside any conversation and gives the whole reply. Throws what refused or failed it.
    Task<std::string> send(std::string prompt);

    /// Stores the key of the present vendor, trimmed, or removes it when it is blank. Gives the sentence to show;
    /// throws the keyring's error, and then the key stored before is still there.
    Task<std::string> storeKey(std::string typed);

private:
    /// Which vendors have a key in the keyring; none until it has been read.
    using StoredKeys = std::optional<std::set<CloudAIVendor>>;

    Task<> readStoredKeys();
    void noteKey(CloudAIVendor vendor, bool isStored);

    PrivacyManager& privacy_;
    const SettingsStore& settings_;
    NetworkTransparencyLog& networkLog_;
    Observable<StoredKeys> storedKeys_;
    TaskScope reading_;
    Subscription readsWhenNeeded_;
};

} // namespace Harnwick
