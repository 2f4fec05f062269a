#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/Reading.h"
#include "Features/Import/ZipArchive.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::BrowserDataImport {

namespace {

std::string_view baseName(std::string_view name) {
    const auto slash = name.rfind('/');
    return slash == name.npos ? name : name.substr(slash + 1);
}

} // namespace

BrowserImportPayload Detail::parseArchive(std::string_view data, Budget& budget) {
    const auto noFiles = [] {
        return HarnwickError::unusableFile(
            "The archive has no bookmarks or history files, so nothing can be imported from it.");
    };
    if (budget.archiveDepth >= maximumArchiveDepth)
        throw noFiles();
    ++budget.archiveDepth;
    const ScopeExit leave([&] { --budget.archiveDepth; });

    const auto members = ZipArchive::entries(data);
    const bool hasSafariHistory =
        std::ranges::any_of(members, [](const auto& member) { return baseName(member.name) == "History.json"; });
    BrowserImportPayload joined;
    bool hasRead = false;
    bool isSafari = false;

    for (const auto& member : members) {
        const auto base = baseName(member.name);
        if (member.name.ends_with('/') || base.starts_with('.') || Text::contains(member.name, "__MACOSX"))
            continue;
        if (isSensitive(member.name)) {
            joined.ignoredFiles.emplace_back(base);
            continue;
        }
        const auto lowerBase = Text::lowercased(base);
        if (!lowerBase.ends_with(".html") && !lowerBase.ends_with(".htm") && !lowerBase.ends_with(".json"))
            continue;
        // What one file's archives unpack in all is bounded, however many members share one stream.
        if (member.uncompressedSize > maximumExtractedBytes - budget.extractedBytes)
            continue;

        BrowserImportPayload payload;
        try {
            const auto bytes = ZipArchive::extract(member, data);
            budget.extractedBytes += bytes.size();
            payload = parse(bytes, base, budget);
        } catch (const HarnwickError&) {
            continue;
        }
        hasRead = true;
        if (payload.source == BrowserImportPayload::Source::safariHistory ||
            (lowerBase == "bookmarks.html" && hasSafariHistory))
            isSafari = true;
        const auto room = maximumBookmarks - std::min(maximumBookmarks, joined.bookmarks.size());
        const auto taken = std::min(room, payload.bookmarks.size());
        joined.unread.add(payload.unread);
        joined.unread.bookmarksPastLimit += static_cast<std::int64_t>(payload.bookmarks.size() - taken);
        std::move(payload.bookmarks.begin(), payload.bookmarks.begin() + static_cast<std::ptrdiff_t>(taken),
                  std::back_inserter(joined.bookmarks));
        std::ranges::move(payload.history, std::back_inserter(joined.history));
        joined.skipped += payload.skipped;
    }
    if (!hasRead)
        throw noFiles();
    if (joined.history.size() > maximumVisits) {
        joined.unread.historyPastLimit = true;
        std::ranges::stable_sort(joined.history, std::ranges::greater(), &ImportedVisit::lastVisit);
        joined.history.resize(maximumVisits);
    }
    joined.source = isSafari ? BrowserImportPayload::Source::safariExport : BrowserImportPayload::Source::archive;
    return joined;
}

} // namespace Harnwick::BrowserDataImport
