#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace Harnwick {

/// Binary data that is kept as a value. Functions that only read bytes take a `std::string_view`.
using Bytes = std::vector<std::uint8_t>;

inline Bytes toBytes(std::string_view data) {
    return {data.begin(), data.end()};
}

inline std::string_view asStringView(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace Harnwick
