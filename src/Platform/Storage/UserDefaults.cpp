#include "Platform/Storage/UserDefaults.h"

#include "Platform/Base/ScopeExit.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"

#include <fmt/format.h>
#include <glib.h>

namespace Harnwick {

UserDefaults::UserDefaults(Path file) : file_(std::move(file)) {
    if (!Files::exists(*file_))
        return;
    if (auto stored = parseJSON(Files::tryRead(*file_).value_or("")); stored && stored->is_object()) {
        values_ = std::move(*stored);
        return;
    }
    // An earlier damaged file stays too: each may hold what the user would want back.
    auto aside = Path(*file_) += ".damaged";
    for (int number = 2; Files::exists(aside); ++number)
        aside = Path(*file_) += fmt::format(".damaged-{}", number);
    std::error_code ignored;
    std::filesystem::rename(*file_, aside, ignored);
}

UserDefaults& UserDefaults::standard() {
    // Never destroyed: background work may still use it while the process exits.
    static auto& defaults = *new UserDefaults(Directories::configuration() / "defaults.json");
    return defaults;
}

JSON UserDefaults::value(std::string_view key) const {
    const std::scoped_lock lock(mutex_);
    return memberOf(values_, key);
}

std::vector<std::string> UserDefaults::keys() const {
    const std::scoped_lock lock(mutex_);
    std::vector<std::string> keys;
    for (const auto& entry : values_.items())
        keys.push_back(entry.key());
    return keys;
}

bool UserDefaults::set(std::string_view key, JSON value) {
    const std::scoped_lock lock(mutex_);
    hasUnsavedChanges_ |= memberOf(values_, key) != value;
    if (value.is_null())
        values_.erase(key);
    else
        values_[key] = std::move(value);
    return save();
}

bool UserDefaults::batch(const std::function<void()>& change) {
    const std::scoped_lock lock(mutex_);
    {
        const ScopeExit restore([this, outer = std::exchange(isInBatch_, true)] { isInBatch_ = outer; });
        change();
    }
    return save();
}

bool UserDefaults::change(std::string_view key, JSON value) {
    std::unique_lock lock(mutex_);
    auto before = memberOf(values_, key);
    if (before == value)
        return true;
    const bool isSaved = set(key, std::move(value));
    if (isSaved || isInBatch_)
        return true;
    if (before.is_null())
        values_.erase(key);
    else
        values_[key] = std::move(before);
    lock.unlock();
    refusedChange.emit();
    return false;
}

bool UserDefaults::changeAll(const std::function<void()>& changes) {
    std::unique_lock lock(mutex_);
    if (isInBatch_) {
        changes();
        return true;
    }
    auto before = values_;
    if (batch(changes))
        return true;
    values_ = std::move(before);
    lock.unlock();
    refusedChange.emit();
    return false;
}

bool UserDefaults::save() {
    if (!file_ || !hasUnsavedChanges_ || isInBatch_)
        return true;
    try {
        Files::createDirectory(file_->parent_path());
        Files::write(*file_, prettyJSONText(values_) + "\n");
        hasUnsavedChanges_ = false;
    } catch (const FileError& error) {
        g_message("The settings could not be saved: %s", error.what());
    }
    return !hasUnsavedChanges_;
}

} // namespace Harnwick
