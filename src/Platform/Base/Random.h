#pragma once

#include <cstdint>
#include <span>
#include <string>

/// The kernel's random numbers, fit for keys.
namespace Harnwick::Random {

void fill(std::span<std::uint8_t> buffer);
std::string bytes(std::size_t count);
std::uint64_t number();

} // namespace Harnwick::Random
