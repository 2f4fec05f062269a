#pragma once

#include "Platform/Base/Handle.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Observation/Signal.h"

#include <functional>
#include <string_view>
#include <vector>

namespace Harnwick {

class UserDefaults;

/// Where settings are written, and whether that last worked.
struct SettingsFile {
    UserDefaults& defaults;
    Observable<bool> isSaved{true};
    /// Each setting's way to read its key again, after a change of several that the file refused.
    std::vector<std::function<void()>> rereads;

    void noteSaved(bool saved) {
        isSaved.set(saved);
        if (!saved) {
            for (const auto& reread : rereads)
                reread();
        }
    }
};

/// An observable value that is kept under one key of the user defaults. A stored value of the wrong type counts as
/// absent. Setting.cpp lists the types that it can hold.
template <typename T>
class Setting : Pinned {
public:
    Setting(SettingsFile& file, std::string_view key, T whenAbsent = {});

    const T& get() const { return value_.get(); }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    /// Writes the key at once. An empty optional removes it. When the file can't take it, the value stays as it was,
    /// as a control then shows, and the user defaults tell of the refusal. Returns whether it was kept.
    bool set(T value);

private:
    SettingsFile& file_;
    std::string_view key_;
    Observable<T> value_;
};

} // namespace Harnwick
