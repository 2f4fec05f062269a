#include "Features/DesktopSearch/SpotlightIndexWriter.h"

#include "Core/Persistence/AppDirectories.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::SpotlightIndexWriter {

Path defaultFile() {
    return AppDirectories::root() / "DesktopSearch.json";
}

void replaceBookmarks(const Path& file, const std::vector<SpotlightEntry>& entries) {
    auto items = JSON::array();
    for (const auto& entry : entries)
        items.push_back({{"id", entry.id}, {"title", entry.title ? JSON(*entry.title) : JSON()}});
    Files::write(file, jsonText(JSON{{"bookmarks", std::move(items)}}));
}

std::vector<SpotlightEntry> read(const Path& file) {
    const auto text = Files::tryRead(file);
    const auto document = text ? parseJSON(*text) : std::nullopt;
    if (!document || !document->is_object() || !document->contains("bookmarks") || !(*document)["bookmarks"].is_array())
        return {};
    std::vector<SpotlightEntry> entries;
    for (const auto& item : (*document)["bookmarks"]) {
        if (!item.is_object() || !item.contains("id") || !item["id"].is_string())
            continue;
        std::optional<std::string> title;
        if (item.contains("title") && item["title"].is_string())
            title = item["title"].get<std::string>();
        entries.push_back({item["id"].get<std::string>(), std::move(title)});
    }
    return entries;
}

std::vector<std::string> matching(const std::vector<SpotlightEntry>& entries, const std::vector<std::string>& terms) {
    std::vector<std::string> folded;
    for (const auto& term : terms) {
        if (auto each = Text::searchFolded(Text::trim(term)); !each.empty())
            folded.push_back(std::move(each));
    }
    std::vector<std::string> ids;
    if (folded.empty())
        return ids;
    for (const auto& entry : entries) {
        const auto title = Text::searchFolded(entry.title.value_or(""));
        if (std::ranges::all_of(folded, [&](const auto& term) { return title.find(term) != std::string::npos; }))
            ids.push_back(entry.id);
    }
    return ids;
}

} // namespace Harnwick::SpotlightIndexWriter
