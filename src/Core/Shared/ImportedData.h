#pragma once

#include "Platform/Base/Date.h"
#include "Platform/URL/URL.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// What is read from another browser's files.

namespace Harnwick {

/// The names of the folders that enclose a bookmark, outermost first. Bookmarks of one folder share its path, so a
/// deep tree costs one name a folder however many bookmarks it holds.
class FolderPath {
public:
    FolderPath() = default;
    FolderPath(std::initializer_list<std::string> names);
    explicit FolderPath(const std::vector<std::string>& names);
    FolderPath(const FolderPath&) = default;
    FolderPath(FolderPath&&) noexcept = default;
    FolderPath& operator=(FolderPath other) noexcept {
        std::swap(innermost_, other.innermost_);
        return *this;
    }
    /// Lets go of a long chain of folders without recursing through it.
    ~FolderPath();

    /// This path with one more folder inside.
    FolderPath appending(std::string name) const;

    bool empty() const { return !innermost_; }
    std::size_t size() const { return innermost_ ? innermost_->depth : 0; }
    /// The outermost folder; the path must not be empty.
    const std::string& front() const { return innermost_->outermost->name; }
    /// The innermost folder; the path must not be empty.
    const std::string& back() const { return innermost_->name; }
    std::vector<std::string> names() const;

    bool operator==(const FolderPath& other) const;

private:
    struct Level {
        std::string name;
        std::shared_ptr<Level> parent;
        std::size_t depth = 1;
        const Level* outermost = this;
    };

    std::shared_ptr<Level> innermost_;
};

struct ImportedBookmark {
    URL url;
    std::string title;
    FolderPath folderPath;
    std::optional<Date> addedAt;

    bool operator==(const ImportedBookmark&) const = default;
};

struct ImportedVisit {
    URL url;
    std::string title;
    Date lastVisit;
    std::int64_t visitCount = 1;

    bool operator==(const ImportedVisit&) const = default;
};

} // namespace Harnwick
