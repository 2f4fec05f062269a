#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Features/Research/BackgroundTaskSupport.h"
#include "Platform/Async/Continuation.h"

namespace Harnwick {

/// What one check of the watched pages found.
struct MonitorCheckResult {
    static constexpr auto checkedWhileOpen = "Checked while Harnwick was open. It checks again about every 45 "
                                             "minutes while it runs; this is not realtime.";

    std::int64_t changed = 0;
    /// The enabled watches, also those that were not fetched.
    std::int64_t checked = 0;
    /// Of those, the watches whose address was bad or whose page did not come.
    std::int64_t notFetched = 0;
    std::string detail = checkedWhileOpen;

    /// The detail, then "Changed 1 of 3." and, when some were not fetched, "Not fetched: 2.".
    std::string summary() const;

    bool operator==(const MonitorCheckResult&) const = default;
};

/// Watches pages for changes of their text: each check fingerprints the page's first 8000 characters and counts a
/// change when the fingerprint is not the one kept. Nothing is pushed to the user, and checks leave no entry in the
/// network log. Store failures are thrown.
class PageMonitorService {
public:
    static constexpr std::string_view taskIdentifier = BackgroundTaskSupport::refreshMonitors;
    static constexpr std::size_t fingerprintCharacters = 8000;
    static constexpr std::size_t excerptCharacters = 280;

    /// The visible text of a page, or an error.
    using Fetch = std::function<Task<std::string>(URL)>;

    PageMonitorService(RecordStore& store, BackgroundTaskSupport& background);

    /// Newest first.
    std::vector<WatchedPage> all() const;
    bool hasEnabledWatch() const;
    /// A new watch, even of an address watched already, titled by `title`, else by the host or the address. The
    /// next background check comes 2700 s later.
    WatchedPage watch(const URL& url, std::string note, std::string title);
    void remove(const WatchedPage& page);
    /// Keeps the text's fingerprint in the first watch of that address; whether it differs from one kept before.
    bool ingestSnapshot(const URL& url, std::string_view text);
    /// SHA-256 of the first 8000 characters, in 64 small hexadecimal digits.
    static std::string fingerprint(std::string_view text);

    /// Takes the first snapshot of a new watch as a check would, so that the first check compares like with like.
    /// When the page does not come, the first check takes it.
    Task<> takeBaseline(WatchedPage page);

    /// Visits every enabled watch in turn. Without `fetch` a page that does not come is counted as not fetched, and
    /// a check asked for while one runs waits for that one's result; an error of `fetch` ends the check.
    Task<MonitorCheckResult> checkNow(Fetch fetch = {});

    /// The page's visible text, as the checks read it.
    static Task<std::string> download(URL url);

private:
    Task<MonitorCheckResult> check(Fetch fetch);

    Table<WatchedPage> pages_;
    BackgroundTaskSupport& background_;
    bool isChecking_ = false;
    std::vector<Continuation<MonitorCheckResult>> waiting_;
};

} // namespace Harnwick
