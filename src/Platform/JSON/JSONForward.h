#pragma once

#include <nlohmann/json_fwd.hpp>

namespace Harnwick {

using JSON = nlohmann::json;

} // namespace Harnwick
