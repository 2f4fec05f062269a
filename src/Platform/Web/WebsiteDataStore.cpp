#include "Platform/Web/WebsiteDataStore.h"

#include "Platform/GLib/GAsync.h"
#include "Platform/Storage/Files.h"
#include "Platform/Web/Engine/Folders.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <utility>

namespace Harnwick {

namespace {

using Manager = GRef<WebKitWebsiteDataManager>;
using Record = Handle<WebKitWebsiteData, webkit_website_data_unref>;
using Cookie = Handle<SoupCookie, soup_cookie_free>;

constexpr std::pair<WebKitWebsiteDataTypes, const char*> dataTypeNames[] = {
    {WEBKIT_WEBSITE_DATA_COOKIES, "Cookies"},
    {WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, "Local storage"},
    {WEBKIT_WEBSITE_DATA_SESSION_STORAGE, "Session storage"},
    {WEBKIT_WEBSITE_DATA_INDEXEDDB_DATABASES, "Databases"},
    {WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS, "Service workers"},
    {WEBKIT_WEBSITE_DATA_DOM_CACHE, "Offline cache"},
    {WEBKIT_WEBSITE_DATA_DISK_CACHE, "Disk cache"},
    {WEBKIT_WEBSITE_DATA_MEMORY_CACHE, "Memory cache"},
    {WEBKIT_WEBSITE_DATA_HSTS_CACHE, "HTTPS policy"},
    {WEBKIT_WEBSITE_DATA_DEVICE_ID_HASH_SALT, "Device identifiers"},
    {WEBKIT_WEBSITE_DATA_ITP, "Tracking statistics"},
};

WebKitWebsiteDataTypes typesOf(WebsiteDataStore::Data data) {
    return data == WebsiteDataStore::Data::cookies ? WEBKIT_WEBSITE_DATA_COOKIES : WEBKIT_WEBSITE_DATA_ALL;
}

Manager managerOf(WebKitNetworkSession* session) {
    return Manager(webkit_network_session_get_website_data_manager(session));
}

template <typename Owner>
std::vector<Owner> takeList(GList* list) {
    std::vector<Owner> elements;
    for (GList* link = list; link; link = link->next)
        elements.emplace_back(static_cast<typename Owner::pointer>(link->data));
    g_list_free(list);
    return elements;
}

/// The engine's icon database lists every page that was visited, so its folder is a link into memory.
void keepIconsOffDisk(const std::filesystem::path& cache) {
    const auto link = cache / "icondatabase";
    const auto target = EngineFolders::scratch() / "Icons";
    std::error_code ignored;
    std::filesystem::remove_all(link, ignored);
    std::filesystem::remove_all(target, ignored);
    std::filesystem::create_directory(target, ignored);
    std::filesystem::create_directory_symlink(target, link, ignored);
}

/// Whether this run has noted that the next start erases the data.
bool isErasedAtNextStart = false;
/// The erase that an earlier run asked for, where it could not be carried out at this start.
std::optional<WebsiteDataStore::UnerasedData> unerased;
/// The session of the store on disk, once it is made; kept in memory while its data could not be erased.
WebKitNetworkSession* persistentSession = nullptr;

/// Removes what the folder holds, one entry after another, where the folder itself cannot be moved: it is a mount of
/// its own, or its parent takes no change. Goes on past an entry that stays, and throws the first failure at the end.
void removeContents(const std::filesystem::path& folder) {
    std::optional<FileError> failure;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code removal;
        std::filesystem::remove_all(entry->path(), removal);
        if (removal && !failure)
            failure = FileError(removal.value());
    }
    if (error)
        throw FileError(error.value());
    if (failure)
        throw *failure;
}

/// In the list of pending sweeps, the line that stands for every site.
constexpr std::string_view everySite = "*";

std::vector<std::string> pendingSweeps() {
    std::vector<std::string> sites;
    std::istringstream lines(Files::tryRead(EngineFolders::pendingCacheSweeps()).value_or(""));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty())
            sites.push_back(line);
    }
    return sites;
}

void addPendingSweep(std::string_view site) {
    auto sites = pendingSweeps();
    if (std::ranges::find(sites, site) != sites.end())
        return;
    sites.emplace_back(site);
    std::string text;
    for (const auto& each : sites)
        text += each + "\n";
    try {
        Files::write(EngineFolders::pendingCacheSweeps(), text);
    } catch (const FileError& error) {
        // The engine's removal goes ahead; only what it writes late may stay.
        g_message("The cache could not be marked for sweeping: %s", error.what());
    }
}

/// Whether the file names one of the sites. A record holds its key, with the addresses of the page and of the
/// resource, as plain text.
bool mentions(const std::filesystem::path& file, const std::vector<std::string>& sites) {
    const auto mapping = Files::tryMap(file);
    return mapping && std::ranges::any_of(sites, [&](const std::string& site) {
               return mapping->bytes().find(site) != std::string_view::npos;
           });
}

/// Carries out the sweeps noted in an earlier run. Until the cache is made no process of the engine runs, so none
/// can write behind it.
void sweepCache(const std::filesystem::path& cache) {
    const auto sites = pendingSweeps();
    if (sites.empty())
        return;
    try {
        if (std::ranges::find(sites, everySite) != sites.end()) {
            Files::remove(cache);
        } else {
            std::error_code error;
            std::vector<std::filesystem::path> doomed;
            for (std::filesystem::recursive_directory_iterator entry(cache, error), end; !error && entry != end;
                 entry.increment(error)) {
                if (entry->is_regular_file(error) && mentions(entry->path(), sites))
                    doomed.push_back(entry->path());
            }
            if (error)
                throw FileError(error.value());
            for (const auto& file : doomed)
                Files::remove(file);
        }
        Files::remove(EngineFolders::pendingCacheSweeps());
    } catch (const FileError& error) {
        // The list stays, so that the next start tries again.
        g_message("The cache could not be swept: %s", error.what());
    }
}

WebKitNetworkSession* createPersistentSession() {
    WebsiteDataStore::sweepPendingCache();
    // Data that should have gone must not come back to the sites: this run keeps what sites store in memory, as the
    // setting that asked for the erase would have it forgotten anyway.
    if (unerased)
        return webkit_network_session_new_ephemeral();
    const auto data = EngineFolders::data();
    const auto cache = EngineFolders::cache();
    keepIconsOffDisk(cache);
    auto* session = webkit_network_session_new(data.c_str(), cache.c_str());
    webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                                 (data / "Cookies.sqlite").c_str(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return session;
}

void forgetIcons(const Manager& manager, WebKitWebsiteDataTypes types) {
    auto* icons = webkit_website_data_manager_get_favicon_database(manager.get());
    if (icons && (types & WEBKIT_WEBSITE_DATA_DISK_CACHE))
        webkit_favicon_database_clear(icons);
}

Task<std::vector<Record>> fetchRecords(Manager manager, WebKitWebsiteDataTypes types) {
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_website_data_manager_fetch(manager.get(), types, call.cancellable, call.callback, call.data);
    });
    co_return takeList<Record>(checked(webkit_website_data_manager_fetch_finish, manager.get(), result.get()));
}

Task<std::vector<WebsiteDataRecord>> describeRecords(Manager manager, WebKitWebsiteDataTypes types) {
    std::vector<WebsiteDataRecord> descriptions;
    for (const auto& record : co_await fetchRecords(manager, types)) {
        auto& description = descriptions.emplace_back(copyString(webkit_website_data_get_name(record.get())));
        for (const auto& [type, name] : dataTypeNames) {
            if (webkit_website_data_get_types(record.get()) & type)
                description.dataTypes.emplace_back(name);
        }
    }
    co_return descriptions;
}

Task<std::size_t> removeMatching(Manager manager, WebKitWebsiteDataTypes types, WebsiteDataStore::NameTest matches) {
    const auto records = co_await fetchRecords(manager, types);
    Handle<GList, g_list_free> matching;
    for (const auto& record : records) {
        if (matches(copyString(webkit_website_data_get_name(record.get()))))
            matching.reset(g_list_prepend(matching.release(), record.get()));
    }
    forgetIcons(manager, types);
    if (!matching)
        co_return 0;

    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_website_data_manager_remove(manager.get(), types, matching.get(), call.cancellable, call.callback,
                                           call.data);
    });
    checked(webkit_website_data_manager_remove_finish, manager.get(), result.get());
    co_return g_list_length(matching.get());
}

Task<> clear(Manager manager, WebKitWebsiteDataTypes types) {
    constexpr GTimeSpan ofAnyAge = 0;
    forgetIcons(manager, types);
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        webkit_website_data_manager_clear(manager.get(), types, ofAnyAge, call.cancellable, call.callback, call.data);
    });
    checked(webkit_website_data_manager_clear_finish, manager.get(), result.get());
}

Task<std::size_t> deleteMatchingCookies(WebsiteDataStore store, WebsiteDataStore::NameTest matches) {
    auto* jar = webkit_network_session_get_cookie_manager(store.session());
    const auto all = co_await awaitGIO([&](GAsyncCall call) {
        webkit_cookie_manager_get_all_cookies(jar, call.cancellable, call.callback, call.data);
    });

    std::size_t count = 0;
    for (const auto& cookie : takeList<Cookie>(checked(webkit_cookie_manager_get_all_cookies_finish, jar, all.get()))) {
        if (!matches(copyString(soup_cookie_get_domain(cookie.get()))))
            continue;
        co_await awaitGIO([&](GAsyncCall call) {
            webkit_cookie_manager_delete_cookie(jar, cookie.get(), call.cancellable, call.callback, call.data);
        });
        ++count;
    }
    co_return count;
}

} // namespace

WebsiteDataStore::WebsiteDataStore(WebKitNetworkSession* adopted) : session_(adopted, g_object_unref) {}

WebsiteDataStore WebsiteDataStore::persistent() {
    // Never destroyed: the engine cannot be called once the process has begun to exit.
    static const auto* store = new WebsiteDataStore(persistentSession = createPersistentSession());
    return *store;
}

WebsiteDataStore WebsiteDataStore::ephemeral() {
    return WebsiteDataStore(webkit_network_session_new_ephemeral());
}

WebsiteDataStore WebsiteDataStore::offline() {
    auto store = ephemeral();
    // A proxy at an address that no packet can be sent to.
    const Handle<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> nowhere(
        webkit_network_proxy_settings_new("socks5://255.255.255.255:1", nullptr));
    webkit_network_session_set_proxy_settings(store.session(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, nowhere.get());
    return store;
}

bool WebsiteDataStore::isPersistent() const {
    return session() == persistentSession || !webkit_network_session_is_ephemeral(session());
}

const std::optional<WebsiteDataStore::UnerasedData>& WebsiteDataStore::unerasedData() {
    return unerased;
}

void WebsiteDataStore::setAcceptsThirdPartyCookies(bool accepts) const {
    const auto policy = accepts ? WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS : WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY;
    webkit_cookie_manager_set_accept_policy(webkit_network_session_get_cookie_manager(session()), policy);
    // The engine's tracking prevention keeps a frame from another site away from the cookies that it has as a site
    // of its own, which the policy above still lets it read. With it, a third party reaches no cookies at all, so it
    // is on exactly while they are refused.
    if (webkit_network_session_get_itp_enabled(session()) != !accepts)
        webkit_network_session_set_itp_enabled(session(), !accepts);
}

Task<std::vector<WebsiteDataRecord>> WebsiteDataStore::records(Data data) const {
    return describeRecords(managerOf(session()), typesOf(data));
}

Task<std::size_t> WebsiteDataStore::removeRecords(NameTest matches, Data data) const {
    return removeMatching(managerOf(session()), typesOf(data), std::move(matches));
}

Task<> WebsiteDataStore::removeAll(Data data) const {
    return clear(managerOf(session()), typesOf(data));
}

Task<std::size_t> WebsiteDataStore::deleteCookies(NameTest matches) const {
    return deleteMatchingCookies(*this, std::move(matches));
}

void WebsiteDataStore::sweepPendingCache() {
    // Once: what this run notes for the next start must not be carried out as its own store is made.
    static bool isSwept = false;
    if (std::exchange(isSwept, true))
        return;
    if (Files::exists(EngineFolders::pendingDataErase())) {
        addPendingSweep(everySite);
        // Out of the engine's way in one step, so that an erase cut short leaves nothing where the engine looks.
        const auto data = EngineFolders::data();
        const auto doomed = data.parent_path() / "WebsiteData.erasing";
        try {
            try {
                Files::remove(doomed);
                Files::move(data, doomed);
                Files::remove(doomed);
            } catch (const FileError& error) {
                g_message("The website data could not be moved aside, so it is erased in place: %s", error.what());
                removeContents(data);
            }
        } catch (const FileError& error) {
            // The note stays, so that the next start tries again.
            g_message("The website data could not be erased: %s", error.what());
            unerased = UnerasedData{.reason = error.what(), .folder = data};
        }
        try {
            if (!unerased)
                Files::remove(EngineFolders::pendingDataErase());
        } catch (const FileError& error) {
            // The data went; the next start erases again what this run keeps, as the setting asked for this one.
            g_message("The note of the website data's erase could not be removed: %s", error.what());
        }
    }
    sweepCache(EngineFolders::cache());
}

void WebsiteDataStore::eraseDataAtNextStart() {
    const auto mark = EngineFolders::pendingDataErase();
    // Noted already: by this run, or by an earlier one whose erase failed at this start.
    if (Files::exists(mark))
        return;
    Files::write(mark, "");
    Files::syncDirectory(mark.parent_path());
    isErasedAtNextStart = true;
}

void WebsiteDataStore::keepDataAtNextStart() {
    // An earlier run's note stays until its erase has been carried out.
    if (!std::exchange(isErasedAtNextStart, false))
        return;
    const auto mark = EngineFolders::pendingDataErase();
    Files::remove(mark);
    Files::syncDirectory(mark.parent_path());
}

void WebsiteDataStore::sweepCacheAtNextStart() const {
    if (isPersistent())
        addPendingSweep(everySite);
}

void WebsiteDataStore::sweepCacheAtNextStart(std::string_view site) const {
    if (isPersistent() && !site.empty() && site.find('\n') == std::string_view::npos)
        addPendingSweep(site);
}

} // namespace Harnwick
