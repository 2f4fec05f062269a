#pragma once

#include "Platform/Base/Bytes.h"
#include "Platform/Base/UUID.h"
#include "Platform/URL/URL.h"

#include <variant>
#include <vector>

namespace Harnwick {

/// A site of the start page's favourites.
struct StartPageSite {
    /// Of the bookmark or history row that it was made from.
    UUID id;
    /// Already short enough to stand under a tile.
    std::string title;
    URL url;
    std::optional<Bytes> faviconData;

    bool operator==(const StartPageSite&) const = default;
};

/// A site, or a numbered free place.
using StartPageFavoriteSlot = std::variant<StartPageSite, int>;

/// Chooses and names the start page's favourites. Pure.
namespace StartPageFavoriteBuilder {

/// The host in lower case without any "www.", or the whole address when there is no host.
std::string normalizedHost(const URL& url);
/// The title when it is short, cut to 13 characters and an ellipsis when it is not, and the host's first label
/// when the title is empty or only repeats the host.
std::string displayName(std::string_view title, const URL& url);
/// Bookmarks before frequent sites, one of each host, then free places numbered from 0: `limit` in all.
std::vector<StartPageFavoriteSlot> slots(const std::vector<StartPageSite>& bookmarks,
                                         const std::vector<StartPageSite>& frequent, int limit = 4);
/// The hue, from 0 to 1, of a site's disc: the same for a host on every device.
double hue(const URL& url);
/// For a tile without an icon.
std::string initial(const StartPageSite& site);

} // namespace StartPageFavoriteBuilder

} // namespace Harnwick
