#include "Core/Shared/SharedInboxFileStore.h"

#include "Core/DeepLinks/AppDeepLink.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

constexpr auto jsonFields(const SharedInboxRecord*) {
    using R = SharedInboxRecord;
    return std::tuple(JSONField("id", &R::id), JSONField("urlString", &R::urlString), JSONField("title", &R::title),
                      JSONField("destination", &R::destination), JSONField("createdAt", &R::createdAt));
}

namespace SharedInboxFileStore {

namespace {

Path fileOf(const UUID& id) {
    return directory() / (id.string() + ".json");
}

} // namespace

Path directory() {
    return Directories::data() / "ShareInbox";
}

Path write(const SharedInboxRecord& record) {
    if (const auto url = URL::parse(record.urlString); !url || !AppDeepLink::acceptsPage(*url))
        throw HarnwickError::invalidURL(record.urlString);
    Files::createDirectory(directory());
    Files::excludeFromBackup(directory());
    auto file = fileOf(record.id);
    Files::write(file, Text::replaceAll(jsonText(record), "/", "\\/"));
    return file;
}

std::vector<SharedInboxRecord> pending() {
    std::vector<SharedInboxRecord> records;
    for (const auto& file : Files::list(directory())) {
        if (file.extension() != ".json")
            continue;
        // `remove` would never find a file under another name, so it would be imported at every start.
        auto record = decodeJSON<SharedInboxRecord>(Files::tryRead(file).value_or(""));
        if (record && file == fileOf(record->id))
            records.push_back(std::move(*record));
    }
    std::ranges::stable_sort(records, {}, &SharedInboxRecord::createdAt);
    return records;
}

void remove(const UUID& id) {
    Files::remove(fileOf(id));
}

} // namespace SharedInboxFileStore

} // namespace Harnwick
