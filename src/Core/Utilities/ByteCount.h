#pragma once

#include <cstdint>
#include <string>

namespace Harnwick::ByteCount {

/// In decimal KB, MB or GB, such as "2.5 GB".
std::string string(std::int64_t bytes);

} // namespace Harnwick::ByteCount
