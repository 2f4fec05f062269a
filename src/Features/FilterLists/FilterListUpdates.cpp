#include "Features/FilterLists/FilterListUpdates.h"

#include "Features/FilterRules/KnownHosts.h"
#include "Features/FilterRules/MaintainedHostList.h"
#include "Platform/Async/Background.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

constexpr auto automaticKey = "hwkx.filters.automatic";
constexpr auto attemptKey = "hwkx.filters.attempt";
constexpr Duration updateInterval = 24h;
constexpr Duration downloadTimeLimit = 45s;

} // namespace

struct FilterListUpdates::Snapshot {
    Date date;
    std::vector<std::string> hosts;

    friend constexpr auto jsonFields(const Snapshot*) {
        return std::tuple(JSONField("date", &Snapshot::date), JSONField("hosts", &Snapshot::hosts));
    }

    /// The file is held to the same standard as a download.
    static std::optional<Snapshot> read(const Path& file) {
        if (Files::size(file) > MaintainedHostList::maximumBytes)
            return std::nullopt;
        const auto stored = decodeJSON<Snapshot>(Files::tryRead(file).value_or(""));
        auto hosts =
            stored ? MaintainedHostList::parse("0.0.0.0 " + Text::join(stored->hosts, "\n0.0.0.0 ")) : std::nullopt;
        return hosts ? std::optional(Snapshot{stored->date, std::move(*hosts)}) : std::nullopt;
    }

    void write(const Path& file) const {
        Files::createDirectory(file.parent_path());
        Files::excludeFromBackup(file.parent_path());
        Files::write(file, jsonText(*this));
    }
};

FilterListUpdates::FilterListUpdates(ListServices services)
    : services_(std::move(services)), automatic_(services_.defaults.get<bool>(automaticKey).value_or(true)) {
    if (const auto snapshot = Snapshot::read(snapshotFile())) {
        activeList_ = ruleListFor(*snapshot);
        hostCount_.set(snapshot->hosts.size());
        updatedAt_.set(snapshot->date);
    }
}

void FilterListUpdates::setAutomatic(bool isOn) {
    if (services_.defaults.change(automaticKey, isOn))
        automatic_.set(isOn);
}

Task<std::optional<ContentRuleList>> FilterListUpdates::list() {
    // An update may replace the list while it is being obtained.
    while (const auto asked = activeList_) {
        auto list = co_await asked->get();
        if (asked == activeList_)
            co_return list;
    }
    co_return std::nullopt;
}

bool FilterListUpdates::isDue() const {
    const auto lastAttempt = services_.defaults.get<Date>(attemptKey).value_or(Date::distantPast());
    return automatic() && Date::now() - lastAttempt >= updateInterval;
}

Task<> FilterListUpdates::update(NetworkTransparencyLog log) {
    if (updating())
        co_return;
    updating_.set(true);
    const ScopeExit finish([&] { updating_.set(false); });
    services_.defaults.set(attemptKey, Date::now());
    log.record({.destination = MaintainedHostList::source().host(),
                .reason = "Protection list update",
                .dataCategory = "no browsing data"});
    try {
        co_await downloadAndInstall();
        message_.set("Protection list updated.");
    } catch (const std::exception&) {
        message_.set("Update failed. Previously installed protection remains active.");
    }
}

Task<> FilterListUpdates::downloadAndInstall() {
    auto response = co_await services_.fetch(
        listRequest(MaintainedHostList::source(), MaintainedHostList::maximumBytes, downloadTimeLimit));
    if (response.status != 200)
        throw std::runtime_error("The server did not send the list.");
    auto hosts = co_await background([text = std::move(response.body)] { return MaintainedHostList::parse(text); });
    if (!hosts)
        throw std::runtime_error("This is no hosts list.");

    const Snapshot snapshot{Date::now(), std::move(*hosts)};
    const auto list = ruleListFor(snapshot);
    if (!co_await list->get())
        throw std::runtime_error("The list did not compile.");
    co_await background([snapshot, file = snapshotFile()] { snapshot.write(file); });

    const auto previous = std::exchange(activeList_, list);
    hostCount_.set(snapshot.hosts.size());
    updatedAt_.set(snapshot.date);
    changed.emit();
    if (previous && previous->identifier() != list->identifier())
        co_await services_.store.remove(previous->identifier());
}

void FilterListUpdates::useBundledRules() {
    if (updating())
        return;
    Files::remove(snapshotFile());
    setAutomatic(false);
    activeList_.reset();
    hostCount_.set(0);
    updatedAt_.set(std::nullopt);
    message_.set("Using bundled rules. Automatic updates are off.");
    changed.emit();
}

std::shared_ptr<LazyRuleList> FilterListUpdates::ruleListFor(const Snapshot& snapshot) const {
    return std::make_shared<LazyRuleList>(services_.store, MaintainedHostList::identifier(snapshot.hosts),
                                          [hosts = snapshot.hosts] { return KnownHosts::encodedBlockList(hosts); });
}

Path FilterListUpdates::snapshotFile() const {
    return services_.directory / "maintained.json";
}

} // namespace Harnwick
