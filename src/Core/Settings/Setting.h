#pragma once

#include "Platform/Base/Handle.h"
#include "Platform/Observation/Observable.h"
#include "Platform/Observation/Signal.h"

#include <string_view>

namespace Harnwick {

class UserDefaults;

/// Where settings are written, and whether that last worked.
struct SettingsFile {
    UserDefaults& defaults;
    Observable<bool> isSaved{true};
    /// Each write that fails, so that the user hears of it where the change was made.
    Signal<> failedToSave;

    void noteSaved(bool saved) {
        isSaved.set(saved);
        if (!saved)
            failedToSave.emit();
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

    /// Writes the key at once. An empty optional removes it.
    void set(T value);

private:
    SettingsFile& file_;
    std::string_view key_;
    Observable<T> value_;
};

} // namespace Harnwick
