// A model's reply is hostile: whatever it writes, the groups keep to their promises.
#include "Features/Organisation/TabOrganizer.h"
#include "Platform/Text/Text.h"
#include "Require.h"

#include <fmt/format.h>

#include <set>

using namespace Harnwick;

namespace {

const std::vector<TabOrganizerCandidate>& candidates() {
    static const auto made = [] {
        std::vector<TabOrganizerCandidate> candidates;
        for (std::size_t index = 1; index <= 12; ++index)
            candidates.push_back({.id = UUID::generate(),
                                  .index = index,
                                  .title = fmt::format("Page {}", index % 4),
                                  .host = fmt::format("site{}.example", index % 3)});
        return candidates;
    }();
    return made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const auto groups = TabOrganizer::parse(reply, candidates());
    require(groups.size() <= TabOrganizer::maxGroups);
    std::set<UUID> seen;
    std::set<std::string> names;
    for (const auto& group : groups) {
        require(group.tabIDs.size() >= 2);
        for (const auto& id : group.tabIDs)
            require(seen.insert(id).second);
        require(!group.name.empty() && !Text::isLongerThan(group.name, TabOrganizer::maxGroupNameLength) &&
                !Text::contains(group.name, "<"));
        require(names.insert(Text::lowercased(group.name)).second);
    }
    return 0;
}
