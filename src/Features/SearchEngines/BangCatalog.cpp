#include "Features/SearchEngines/BangCatalog.h"

#include "Features/SearchEngines/Resources.h"
#include "Platform/JSON/JSON.h"
#include "Platform/Text/Text.h"

namespace Harnwick {
namespace {

enum Position { trigger, aliases, urlTemplate, name, domain, flags, snapDomain };

std::optional<std::string> textAt(const JSON& entry, std::size_t position) {
    if (position >= entry.size() || !entry[position].is_string())
        return std::nullopt;
    return entry[position].get<std::string>();
}

std::optional<std::vector<std::string>> textsAt(const JSON& entry, std::size_t position) {
    return position < entry.size() ? fromJSON<std::vector<std::string>>(entry[position]) : std::nullopt;
}

Bang::Flags flagsOf(const JSON& entry) {
    const auto names = textsAt(entry, flags);
    if (!names)
        return Bang::allFlags;
    return {.openBasePath = contains(*names, "open_base_path"),
            .openSnapDomain = contains(*names, "open_snap_domain"),
            .encodePlaceholder = contains(*names, "url_encode_placeholder"),
            .spaceToPlus = contains(*names, "url_encode_space_to_plus")};
}

std::optional<Bang> bangOf(const JSON& entry) {
    if (!entry.is_array() || entry.size() <= domain || !entry[trigger].is_string() || !entry[urlTemplate].is_string())
        return std::nullopt;
    return Bang{.trigger = *textAt(entry, trigger),
                .name = textAt(entry, name).value_or(*textAt(entry, trigger)),
                .domain = textAt(entry, domain).value_or(""),
                .urlTemplate = *textAt(entry, urlTemplate),
                .flags = flagsOf(entry),
                .snapDomain = textAt(entry, snapDomain)};
}

} // namespace

const BangCatalog& BangCatalog::shared() {
    static const BangCatalog catalog(Resources::KagiBangs_json());
    return catalog;
}

const Bang* BangCatalog::bang(std::string_view trigger) const {
    const auto& [bangs, indexes] = table();
    const auto index = indexes.find(Text::lowercased(trigger));
    return index == indexes.end() ? nullptr : &bangs[index->second];
}

const BangCatalog::Table& BangCatalog::table() const {
    std::call_once(parsed_, [this] { table_ = parse(json_); });
    return table_;
}

BangCatalog::Table BangCatalog::parse(std::string_view json) {
    const auto document = parseJSON(json).value_or(JSON());
    const auto& entries = memberOf(document, "bangs");
    if (!entries.is_array())
        return {};

    Table table;
    table.bangs.reserve(entries.size());
    table.indexes.reserve(2 * entries.size());
    for (const auto& entry : entries) {
        auto bang = bangOf(entry);
        if (!bang)
            continue;
        table.indexes.try_emplace(bang->trigger, table.bangs.size());
        for (auto& alias : textsAt(entry, aliases).value_or(std::vector<std::string>()))
            table.indexes.try_emplace(std::move(alias), table.bangs.size());
        table.bangs.push_back(std::move(*bang));
    }
    return table;
}

} // namespace Harnwick
