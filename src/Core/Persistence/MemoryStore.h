#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Platform/Async/Task.h"

namespace Harnwick {

class SettingsStore;

/// What the user has asked the assistant to remember: keys in the clear, values sealed.
class MemoryStore {
public:
    static constexpr const char* cryptoAccount = "memory-at-rest";

    struct Entry {
        std::string key;
        std::string value;
        bool isPrivate = false;
        bool isManual = true;
    };

    MemoryStore(RecordStore& store, const SettingsStore& settings);

    /// Replaces the value of a key that differs at most in case. None when nothing is kept: memory is off, the
    /// entry is private, or its key or value is blank.
    Task<std::optional<MemoryItem>> save(Entry entry);

    /// The latest to be saved first.
    std::vector<MemoryItem> all() const;
    /// The opened value, or a sentence that says it cannot be opened.
    static Task<std::string> displayedValue(MemoryItem item);
    /// The latest memories as lines for a prompt that is not private; empty while memory is off. Never throws.
    Task<std::string> promptSnippet() const;

    void remove(const MemoryItem& item);
    void clearAll();

private:
    const SettingsStore& settings_;
    Table<MemoryItem> items_;
};

} // namespace Harnwick
