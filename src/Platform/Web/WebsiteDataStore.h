#pragma once

#include "Platform/Async/Task.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct _WebKitNetworkSession;

namespace Harnwick {

/// What one site keeps in a store.
struct WebsiteDataRecord {
    /// Usually the site's registrable domain.
    std::string displayName;
    /// Such as "Cookies" and "Local storage".
    std::vector<std::string> dataTypes;

    bool operator==(const WebsiteDataRecord&) const = default;
};

/// The cookies, storage and caches that a group of web views share. Copies refer to the same store.
/// Its tasks do not depend on the copy that started them, and throw when the engine fails.
class WebsiteDataStore {
public:
    enum class Data { all, cookies };
    using NameTest = std::function<bool(const std::string&)>;

    /// The one store on disk.
    static WebsiteDataStore persistent();
    /// A new store in memory, which ends with its last copy and its last view.
    static WebsiteDataStore ephemeral();
    /// Like `ephemeral`, with no way to the network.
    static WebsiteDataStore offline();

    bool isPersistent() const;
    void setAcceptsThirdPartyCookies(bool) const;

    Task<std::vector<WebsiteDataRecord>> records(Data = Data::all) const;
    /// Removes that data of the records whose display name passes the test, and tells how many records did.
    Task<std::size_t> removeRecords(NameTest, Data = Data::all) const;
    Task<> removeAll(Data = Data::all) const;
    /// Deletes the cookies whose domain passes the test, and tells how many did.
    Task<std::size_t> deleteCookies(NameTest) const;

    /// For a moment after a removal, the engine still writes to its disk cache what the open pages used. These
    /// note on disk that the cache's records of a site, or all of them, go at the next start, before the store is
    /// made and so while no process of the engine can write. Call them before the removal, so that a crash during
    /// it is covered too. Stores in memory need neither.
    void sweepCacheAtNextStart() const;
    void sweepCacheAtNextStart(std::string_view site) const;
    /// Notes on disk, to last a crash or a power cut, that the next start removes every site's data and caches of
    /// the store on disk, before the store is made, until `keepDataAtNextStart()`. Noted before the engine stores a
    /// thing, it holds for all that a run kept, however the run ends. Throws `FileError` when it can't be noted.
    static void eraseDataAtNextStart();
    static void keepDataAtNextStart();
    /// Carries out the sweeps and the erase that an earlier run noted, once a run. The program calls it as it starts,
    /// before it makes a view and before it notes anything for the next start; making the store on disk calls it too.
    static void sweepPendingCache();

    /// Where the erase that an earlier run asked for could not be carried out, and why.
    struct UnerasedData {
        std::string reason;
        std::filesystem::path folder;
    };
    /// Set when this start could erase neither the data folder nor what it holds. The "store on disk" then keeps
    /// what sites store in memory for this run, so that no site reads what should have gone; the note of the erase
    /// stays, for the next start to try again.
    static const std::optional<UnerasedData>& unerasedData();

    _WebKitNetworkSession* session() const { return session_.get(); }
    bool operator==(const WebsiteDataStore&) const = default;

private:
    explicit WebsiteDataStore(_WebKitNetworkSession* adopted);

    std::shared_ptr<_WebKitNetworkSession> session_;
};

} // namespace Harnwick
