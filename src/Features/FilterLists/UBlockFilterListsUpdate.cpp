// Downloading and removing the lists' texts.

#include "Core/Utilities/AppLog.h"
#include "Features/FilterLists/UBlockFilterLists.h"
#include "Platform/Async/Background.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr Duration pauseBetweenAttempts = 3h;
constexpr Duration listDownloadTimeLimit = 120s;
/// Downloads that yield fewer are taken for damaged.
constexpr std::int64_t minimumDownloadedFilters = 1000;

} // namespace

bool UBlockFilterLists::isDue() const {
    const auto lastAttempt = services_.defaults.get<Date>(key("attempt")).value_or(Date::distantPast());
    if (!enabled() || Date::now() - lastAttempt < pauseBetweenAttempts)
        return false;
    return !pageFilters_ || std::ranges::any_of(activeLists(), [&](const List& list) { return isStale(list); });
}

bool UBlockFilterLists::isStale(const List& list) const {
    const auto state = metadata_->files.find(list.file());
    return state == metadata_->files.end() || Date::now() - state->second.fetchedAt >= list.refresh;
}

Task<> UBlockFilterLists::update(NetworkTransparencyLog log, Refresh refresh) {
    if (updating())
        co_return;
    updating_.set(true);
    const ScopeExit finish([&] { updating_.set(false); });
    services_.defaults.set(key("attempt"), Date::now());
    log.record({.destination = UBlockFilterSource::host,
                .reason = family_.label + " list update",
                .dataCategory = "no browsing data"});

    co_await prepare();
    const auto turn = co_await turns_.lock();
    try {
        message_.set(co_await runUpdate(refresh));
    } catch (const std::exception&) {
        AppLog::privacy.failure("filterListUpdate");
        const auto lists = Text::lowercased(family_.label);
        message_.set(pageFilters_ ? fmt::format("Update failed. Previously installed {} remain active.", lists)
                                  : fmt::format("Update failed, and no {} are installed yet. The browser tries again "
                                                "in a few hours; “Update now” tries at once.",
                                                lists));
    }
}

/// Returns the sentence for the user.
Task<std::string> UBlockFilterLists::runUpdate(Refresh refresh) {
    const auto lists = activeLists();
    const auto stored = co_await background([folder = folder_, lists] { return folder.texts(lists); });
    Material material{stored, metadata_->files};
    std::vector<std::string> failures;
    for (const auto& list : lists) {
        const bool isWanted = refresh == Refresh::all || !stored.contains(list.file()) || isStale(list);
        if (isWanted && !co_await download(list, material))
            failures.push_back(list.title);
    }
    const auto failed = Text::join(failures, ", ");

    if (material.texts.empty())
        throw std::runtime_error("There is no list to install.");
    // One line for the update, however many lists it could not get: the user's sentence names them.
    if (!failures.empty())
        AppLog::privacy.failure("filterListDownload");
    if (material.texts == stored && pageFilters_ && isCompiledFrom(lists)) {
        metadata_.update([&](auto& metadata) { metadata.files = std::move(material.files); });
        co_await saveMetadata();
        co_return family_.label + (failed.empty() ? " are up to date." : " are up to date, except: " + failed + '.');
    }

    const auto installed = co_await install(std::move(material), minimumDownloadedFilters);
    if (!failed.empty())
        co_return family_.label + " updated. Could not download: " + failed + '.';
    if (installed == Installed::withoutNetworkRules)
        co_return family_.label + " updated. Network rules could not be compiled; page fixes are active.";
    co_return family_.label + " updated.";
}

/// False when it fails. The list's text in `material` is replaced only by one that differs from it.
Task<bool> UBlockFilterLists::download(List list, Material& material) {
    const auto file = list.file();
    const auto stored = material.texts.contains(file) ? material.texts[file] : nullptr;
    auto request = listRequest(list.url(), UBlockFilterSource::maximumBytes, listDownloadTimeLimit);
    if (const auto state = material.files.find(file); stored && state != material.files.end() && state->second.etag)
        request.headers.emplace_back("If-None-Match", *state->second.etag);

    auto response = co_await orNone(services_.fetch(std::move(request)));
    if (!response || (response->status != 200 && response->status != 304))
        co_return false;
    // Even a useless answer counts, so that a broken list is not asked for every few hours.
    if (stored)
        material.files[file].fetchedAt = Date::now();
    if (response->status == 304)
        co_return stored != nullptr;

    const auto text = std::make_shared<const std::string>(std::move(response->body));
    if (!co_await background([list, text] { return list.accepts(*text); }))
        co_return false;
    material.files[file].fetchedAt = Date::now();
    material.files[file].etag = response->header("ETag");
    if (!stored || *stored != *text)
        material.texts[file] = text;
    co_return true;
}

Task<> UBlockFilterLists::removeDownloadedFilters() {
    if (updating())
        co_return;
    const auto turn = co_await turns_.lock();
    co_await clearCompiled();
    co_await background([folder = folder_] { folder.remove(); });
    metadata_.set({});
    message_.set(fmt::format("Downloaded {} removed.", Text::lowercased(family_.label)));
}

} // namespace Harnwick
