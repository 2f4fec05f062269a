#pragma once

#include "Core/DeepLinks/AppDeepLink.h"

namespace Harnwick {

struct DeepLinkService {
    std::optional<AppDeepLink::Link> parse(const URL& url) const { return AppDeepLink::parse(url); }
};

} // namespace Harnwick
