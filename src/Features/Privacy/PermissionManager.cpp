#include "Features/Privacy/PermissionManager.h"

#include "Core/Persistence/RecordStore.h"
#include "Core/Security/HighRiskSitePolicy.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLog.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick {

namespace {

using Capture = PermissionManager::Capture;
using Decision = PermissionManager::Decision;
using enum PermissionChoice;

std::string siteKey(const URL& url) {
    return url.host().empty() ? url.string() : url.host();
}

URL addressOf(std::string_view host) {
    const bool isIPv6 = Text::contains(host, ":") && !host.starts_with('[');
    return URL::parse(isIPv6 ? fmt::format("https://[{}]", host) : fmt::format("https://{}", host)).value_or(URL());
}

PermissionRecord firstRecordFor(const URL& url) {
    const bool isHighRisk = HighRiskSitePolicy::category(url) != HighRiskCategory::unknown;
    return {.host = siteKey(url), .aiRead = isHighRisk ? never : ask};
}

PermissionRecord refusalsOf(const PermissionRecord& stored) {
    const auto unlessAllowed = [](PermissionChoice choice) { return choice == never ? never : ask; };
    return {.host = stored.host,
            .camera = unlessAllowed(stored.camera),
            .microphone = unlessAllowed(stored.microphone),
            .location = unlessAllowed(stored.location),
            .aiRead = unlessAllowed(stored.aiRead)};
}

PermissionChoice stricter(PermissionChoice a, PermissionChoice b) {
    if (a == never || b == never)
        return never;
    return a == allow && b == allow ? allow : ask;
}

PermissionChoice choiceFor(Capture capture, const PermissionRecord& record) {
    switch (capture) {
    case Capture::camera: return record.camera;
    case Capture::microphone: return record.microphone;
    case Capture::cameraAndMicrophone: return stricter(record.camera, record.microphone);
    case Capture::other: break;
    }
    return ask;
}

Decision decisionFrom(PermissionChoice choice) {
    switch (choice) {
    case allow: return Decision::grant;
    case never: return Decision::deny;
    case ask: break;
    }
    return Decision::prompt;
}

} // namespace

Decision PermissionManager::decision(Capture capture, std::string_view host, bool isPrivate) {
    const auto site = recordForDevices(host, isPrivate);
    return site ? decisionFrom(choiceFor(capture, *site)) : Decision::deny;
}

Decision PermissionManager::geolocationDecision(std::string_view host, bool isPrivate) {
    const auto site = recordForDevices(host, isPrivate);
    return site ? decisionFrom(site->location) : Decision::deny;
}

bool PermissionManager::aiMayRead(const URL& url, bool isPrivate) {
    const auto site = record(url, isPrivate);
    return site && site->aiRead != never;
}

bool PermissionManager::aiMayInteract(const URL& url, bool isPrivate) {
    const auto site = record(url, isPrivate);
    return site && site->aiInteract != never;
}

std::vector<PermissionRecord> PermissionManager::all() const {
    auto records = store_.table<PermissionRecord>().all();
    std::ranges::stable_sort(records,
                             [](const auto& a, const auto& b) { return Text::compareNaturally(a.host, b.host) < 0; });
    return records;
}

void PermissionManager::update(const PermissionRecord& record, const std::function<void(PermissionRecord&)>& change) {
    store_.table<PermissionRecord>().update(record, [&](PermissionRecord& current) {
        change(current);
        current.updatedAt = Date::now();
    });
}

void PermissionManager::clearAll() {
    store_.table<PermissionRecord>().removeAll();
}

std::optional<PermissionRecord> PermissionManager::record(const URL& url, bool isPrivate) {
    const auto table = store_.table<PermissionRecord>();
    std::optional<PermissionRecord> site;
    try {
        if (const auto stored = table.where(&PermissionRecord::host, siteKey(url)).first())
            return isPrivate ? refusalsOf(*stored) : *stored;
        site = firstRecordFor(url);
        if (!isPrivate)
            table.insert(*site);
    } catch (const DatabaseError&) {
        // A failed lookup may hide a refusal, so it yields nothing. A record that could not be saved still serves.
        AppLog::privacy.failure("permissionLookup");
    }
    return site;
}

std::optional<PermissionRecord> PermissionManager::recordForDevices(std::string_view host, bool isPrivate) {
    if (settings_.denyWebsitePermissions.get())
        return std::nullopt;
    return record(addressOf(host), isPrivate);
}

} // namespace Harnwick
