#pragma once

#include "Platform/URL/URL.h"

#include <functional>

namespace Harnwick {

/// `url` without the query items whose decoded name is unwanted, and without its "?" when none is left. Nothing is
/// encoded anew, because servers tell "+" from "%20" and signatures cover the very bytes.
URL withoutQueryItems(const URL& url, const std::function<bool(std::string_view name)>& isUnwanted);

} // namespace Harnwick
