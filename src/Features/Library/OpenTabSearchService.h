#pragma once

#include "Features/Tabs/BrowserTab.h"

#include <memory>

namespace Harnwick {

/// Filters a window's open tabs by typed text.
namespace OpenTabSearchService {

/// In their order: all of them for a blank query, else those whose title, address or host holds the query,
/// ignoring case and accents.
std::vector<std::shared_ptr<BrowserTab>> matches(std::string_view query,
                                                 const std::vector<std::shared_ptr<BrowserTab>>& tabs);

} // namespace OpenTabSearchService

} // namespace Harnwick
