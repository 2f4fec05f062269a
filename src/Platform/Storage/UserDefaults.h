#pragma once

#include "Platform/Base/Handle.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Observation/Signal.h"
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

    /// The program's own value: in the file when this returns true. Otherwise it still holds while the program
    /// runs, and is saved with the next change that can be. Null removes the key.
    bool set(std::string_view key, JSON value);
    bool remove(std::string_view key) { return set(key, nullptr); }
    /// Makes all the changes of `change` with one write.
    bool batch(const std::function<void()>& change);

    /// A change that the user made on a screen: in the file when this returns true. Otherwise the key keeps what
    /// the file holds, so that the screen can show what is kept, and `refusedChange` tells of it. Within
    /// `changeAll`, the whole is kept or refused.
    bool change(std::string_view key, JSON value);
    /// Makes all the changes of `changes` with one write, or none of them.
    bool changeAll(const std::function<void()>& changes);
    /// Each change of the user's that could not be written, so that they hear of it where they made it. Emitted
    /// without the lock; make the user's changes on the main thread.
    Signal<> refusedChange;

private:
    bool save();

    std::optional<Path> file_;
    mutable std::recursive_mutex mutex_;
    JSON values_ = JSON::object();
    bool hasUnsavedChanges_ = false;
    bool isInBatch_ = false;
};

} // namespace Harnwick
