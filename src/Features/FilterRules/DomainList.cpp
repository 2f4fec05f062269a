#include "Features/FilterRules/DomainList.h"

#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <algorithm>
#include <span>

namespace Harnwick {
namespace {

constexpr std::size_t maximumEntryLength = 253;
/// An entity's ending is like "test" or like "co.test".
constexpr std::size_t maximumEndingLabels = 2;

bool isHostCharacter(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '.' || byte == '-' || byte == '_';
}

bool matchesEntity(std::string_view name, std::string_view host) {
    host = Text::withoutSuffix(host, ".");
    for (std::size_t dropped = 0; dropped < maximumEndingLabels; ++dropped) {
        const auto lastDot = host.rfind('.');
        if (lastDot == std::string_view::npos)
            return false;
        host = host.substr(0, lastDot);
        if (Host::isWithin(host, name))
            return true;
    }
    return false;
}

} // namespace

std::optional<DomainList> DomainList::parse(std::string_view text, std::string_view separator) {
    DomainList list;
    for (const auto piece : Text::split(Text::trim(text, Text::isSpace), separator)) {
        if (piece.empty())
            continue;
        const auto written = Text::trim(piece, Text::isSpace);
        auto entry = Text::lowercased(Text::withoutPrefix(written, "~"));
        if (!isValid(entry))
            return std::nullopt;
        (written.starts_with('~') ? list.excludes : list.includes).push_back(std::move(entry));
    }
    return list;
}

bool DomainList::isValid(std::string_view entry) {
    const auto name = Text::withoutSuffix(entry, ".*");
    return !name.empty() && entry.size() <= maximumEntryLength && !name.starts_with('.') && !name.ends_with('.') &&
           std::ranges::all_of(name, isHostCharacter);
}

bool DomainList::matches(std::string_view entry, std::string_view host) {
    return isEntityKey(entry) ? matchesEntity(Text::withoutSuffix(entry, ".*"), host) : Host::isWithin(host, entry);
}

bool DomainList::matchesAny(const std::vector<std::string>& entries, std::string_view host) {
    return std::ranges::any_of(entries, [&](const auto& entry) { return matches(entry, host); });
}

std::vector<std::string> DomainList::keys(std::string_view host) {
    const auto allLabels = Text::words(host, [](char32_t character) { return character == '.'; });
    std::vector<std::string> keys;
    for (std::span labels(allLabels); !labels.empty(); labels = labels.subspan(1)) {
        keys.push_back(Text::join(labels, "."));
        for (std::size_t ending = 1; ending <= maximumEndingLabels && ending < labels.size(); ++ending)
            keys.push_back(Text::join(labels.first(labels.size() - ending), ".") + ".*");
    }
    return keys;
}

} // namespace Harnwick
