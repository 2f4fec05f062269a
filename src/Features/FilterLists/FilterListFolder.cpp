#include "Features/FilterLists/FilterListFolder.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Files.h"

namespace Harnwick {
namespace {

constexpr auto indexFile = "index.json";
constexpr auto metadataFile = "metadata.json";
constexpr auto stagingFolder = "staging";

void ignoringFailure(Logger::Operation name, const std::function<void()>& operation) {
    try {
        operation();
    } catch (const FileError&) {
        AppLog::privacy.failure(name);
    }
}

} // namespace

constexpr auto jsonFields(const FilterStats*) {
    return std::tuple(JSONField("networkFilters", &FilterStats::networkFilters),
                      JSONField("networkRules", &FilterStats::networkRules),
                      JSONField("cosmeticFilters", &FilterStats::cosmeticFilters),
                      JSONField("scriptletFilters", &FilterStats::scriptletFilters),
                      JSONField("skipped", &FilterStats::skipped));
}

constexpr auto jsonFields(const FilterListMetadata::FileState*) {
    using State = FilterListMetadata::FileState;
    return std::tuple(JSONField("etag", &State::etag), JSONField("fetchedAt", &State::fetchedAt),
                      JSONField("lines", &State::lines));
}

constexpr auto jsonFields(const FilterListMetadata*) {
    using Metadata = FilterListMetadata;
    return std::tuple(JSONField("updatedAt", &Metadata::updatedAt), JSONField("stats", &Metadata::stats),
                      JSONField("ruleListID", &Metadata::ruleListID), JSONField("adsListID", &Metadata::adsListID),
                      JSONField("privacyListID", &Metadata::privacyListID),
                      JSONField("cosmeticListID", &Metadata::cosmeticListID),
                      JSONField("indexVersion", &Metadata::indexVersion),
                      JSONField("compiledFiles", &Metadata::compiledFiles), JSONField("files", &Metadata::files));
}

FilterListMetadata FilterListFolder::metadata() const {
    const auto json = Files::tryRead(path_ / metadataFile).value_or("");
    return decodeJSON<FilterListMetadata>(json).value_or(FilterListMetadata());
}

std::optional<CompactFilterIndex> FilterListFolder::index() const {
    // Mapped, as a copy of the file would stay behind as free room in the reading thread's heap.
    const auto file = Files::tryMap(path_ / indexFile);
    return CompactFilterIndex::decode(file ? file->bytes() : "");
}

FilterListFolder::Texts FilterListFolder::texts(const std::vector<UBlockFilterSource::List>& lists) const {
    Texts texts;
    for (const auto& list : lists) {
        if (auto text = Files::tryRead(path_ / list.file()); text && list.accepts(*text))
            texts[list.file()] = std::make_shared<std::string>(std::move(*text));
    }
    return texts;
}

bool FilterListFolder::has(const UBlockFilterSource::List& list) const {
    return Files::exists(path_ / list.file());
}

void FilterListFolder::replace(const Texts& texts, const FilterIndex& index, const FilterListMetadata& metadata) const {
    const auto staging = path_ / stagingFolder;
    const ScopeExit cleanUp([&] { ignoringFailure("filterListStagingRemoval", [&] { Files::remove(staging); }); });
    Files::createDirectory(staging);
    Files::excludeFromBackup(path_);
    for (const auto& [file, text] : texts)
        Files::write(staging / file, *text);
    Files::write(staging / indexFile, index.encode());
    Files::write(staging / metadataFile, jsonText(metadata));

    // The index goes first and comes back last. Should the program end in between, the next start finds none and
    // compiles the texts again, rather than taking new texts and old rules to belong together.
    Files::remove(path_ / indexFile);
    for (const auto& [file, text] : texts)
        Files::move(staging / file, path_ / file);
    for (const auto* file : {metadataFile, indexFile})
        Files::move(staging / file, path_ / file);
}

void FilterListFolder::save(const FilterListMetadata& metadata) const {
    ignoringFailure("filterListMetadataSave", [&] {
        Files::createDirectory(path_);
        Files::write(path_ / metadataFile, jsonText(metadata));
    });
}

void FilterListFolder::remove() const {
    ignoringFailure("filterListRemoval", [&] { Files::remove(path_); });
}

} // namespace Harnwick
