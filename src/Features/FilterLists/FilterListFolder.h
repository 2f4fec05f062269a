#pragma once

#include "Features/FilterLists/UBlockFilterSource.h"
#include "Features/FilterRules/CompactFilterIndex.h"
#include "Platform/Storage/File.h"

#include <map>

namespace Harnwick {

/// What is known about the stored lists of a family, and about what was compiled from them.
struct FilterListMetadata {
    struct FileState {
        std::optional<std::string> etag;
        /// When the server last answered for it.
        Date fetchedAt;
        std::optional<std::int64_t> lines;
    };

    std::optional<Date> updatedAt;
    std::optional<FilterStats> stats;
    /// From before the rules were split in three. It is only ever removed.
    std::optional<std::string> ruleListID;
    std::optional<std::string> adsListID;
    std::optional<std::string> privacyListID;
    std::optional<std::string> cosmeticListID;
    std::optional<int> indexVersion;
    std::optional<std::vector<std::string>> compiledFiles;
    std::map<std::string, FileState> files;
};

/// The files of one family of lists: their texts, the index made of them, and the metadata. Any thread may use it.
class FilterListFolder {
public:
    /// By file name. Shared, as they are large and pass between threads.
    using Texts = std::map<std::string, std::shared_ptr<const std::string>>;

    explicit FilterListFolder(Path path) : path_(std::move(path)) {}

    // What is missing or damaged counts as not there.
    FilterListMetadata metadata() const;
    std::optional<CompactFilterIndex> index() const;
    Texts texts(const std::vector<UBlockFilterSource::List>&) const;

    bool has(const UBlockFilterSource::List&) const;

    /// Stores all of it or, throwing `FileError`, leaves what was there.
    void replace(const Texts&, const FilterIndex&, const FilterListMetadata&) const;

    // These two ignore failures.
    void save(const FilterListMetadata&) const;
    void remove() const;

private:
    Path path_;
};

} // namespace Harnwick
