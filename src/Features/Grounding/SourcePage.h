#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/Base/UUID.h"

namespace Harnwick {

/// A page that a request is about, with the tab that shows it, if one does.
struct SourcePage {
    PageContent content;
    std::optional<UUID> tabID{};
};

} // namespace Harnwick
