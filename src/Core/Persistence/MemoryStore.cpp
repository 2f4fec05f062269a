#include "Core/Persistence/MemoryStore.h"

#include "Core/Persistence/EncryptionService.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/AppLog.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

constexpr std::size_t promptItemLimit = 12;

} // namespace

MemoryStore::MemoryStore(RecordStore& store, const SettingsStore& settings)
    : settings_(settings), items_(store.table<MemoryItem>()) {}

Task<std::optional<MemoryItem>> MemoryStore::save(Entry entry) {
    const std::string key(Text::trim(entry.key));
    const auto value = Text::repaired(Text::trim(entry.value));
    if (!settings_.allowMemory.get() || entry.isPrivate || key.empty() || value.empty())
        co_return std::nullopt;

    const auto sealed = co_await EncryptionService::sealString(value, cryptoAccount);
    for (const auto& known : all()) {
        if (Text::equalsIgnoringCase(Text::normalized(known.key), Text::normalized(key))) {
            co_return items_.update(known, [&](MemoryItem& item) {
                item.value = sealed;
                item.updatedAt = Date::now();
                item.isManual = entry.isManual;
            });
        }
    }
    co_return items_.insert({.key = key, .value = sealed, .isManual = entry.isManual});
}

std::vector<MemoryItem> MemoryStore::all() const {
    return items_.newestFirst(&MemoryItem::updatedAt).all();
}

Task<std::string> MemoryStore::displayedValue(MemoryItem item) {
    if (auto value = co_await orNone(EncryptionService::openString(std::move(item.value), cryptoAccount)))
        co_return std::move(*value);
    AppLog::persistence.error("Memory item could not be decrypted");
    co_return "This memory item couldn’t be read.";
}

Task<std::string> MemoryStore::promptSnippet() const {
    if (!settings_.allowMemory.get())
        co_return "";
    std::vector<std::string> lines;
    try {
        for (const auto& item : firstOf(all(), promptItemLimit)) {
            const auto value = co_await displayedValue(item);
            lines.push_back(fmt::format("- {}: {}", item.key, value));
        }
    } catch (const DatabaseError&) {
        // The assistant can answer without its memory.
    }
    co_return Text::join(lines, "\n");
}

void MemoryStore::remove(const MemoryItem& item) {
    items_.remove(item);
}

void MemoryStore::clearAll() {
    items_.removeAll();
}

} // namespace Harnwick
