#include "Core/Utilities/ByteCount.h"

#include <fmt/format.h>

#include <cmath>

namespace Harnwick {

std::string ByteCount::string(std::int64_t bytes) {
    const auto inUnits = [&](double unit, double steps) {
        return std::round(static_cast<double>(bytes) / unit * steps) / steps;
    };
    if (bytes <= 0)
        return "0 KB";
    if (const auto kilobytes = inUnits(1e3, 1); kilobytes < 1000)
        return fmt::format("{} KB", std::max(kilobytes, 1.0));
    if (const auto megabytes = inUnits(1e6, 10); megabytes < 1000)
        return fmt::format("{} MB", megabytes);
    return fmt::format("{} GB", inUnits(1e9, 100));
}

} // namespace Harnwick
