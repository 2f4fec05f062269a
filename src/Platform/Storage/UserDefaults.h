#pragma once

#include "Platform/Base/Handle.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/File.h"

#include <mutex>

namespace Harnwick {

/// Small values by key, kept as one JSON object in a file. Any thread may use it.
class UserDefaults : Pinned {
public:
    /// In memory only.
    UserDefaults() = default;
    /// A file that is damaged is set aside as "<name>.damaged", or "<name>.damaged-2" and so on, and counts as
    /// empty.
    explicit UserDefaults(Path file);

    static UserDefaults& standard();

    /// None when the key is absent or holds another type.
    template <typename T>
    std::optional<T> get(std::string_view key) const {
        return fromJSON<T>(value(key));
    }
    /// Null when the key is absent.
    JSON value(std::string_view key) const;
    std::vector<std::string> keys() const;

    /// The value is in the file when this returns true. Otherwise it still holds while the program runs, and
    /// is saved with the next change that can be. Null removes the key.
    bool set(std::string_view key, JSON value);
    bool remove(std::string_view key) { return set(key, nullptr); }
    /// Makes all the changes of `change` with one write.
    bool batch(const std::function<void()>& change);

private:
    bool save();

    std::optional<Path> file_;
    mutable std::recursive_mutex mutex_;
    JSON values_ = JSON::object();
    bool hasUnsavedChanges_ = false;
    bool isInBatch_ = false;
};

} // namespace Harnwick
