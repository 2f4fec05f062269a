#include "Platform/Base/Random.h"

#include <sys/random.h>

#include <system_error>

namespace Harnwick::Random {

void fill(std::span<std::uint8_t> buffer) {
    while (!buffer.empty()) {
        const auto count = getrandom(buffer.data(), buffer.size(), 0);
        if (count >= 0)
            buffer = buffer.subspan(count);
        else if (errno != EINTR)
            throw std::system_error(errno, std::generic_category(), "getrandom");
    }
}

std::string bytes(std::size_t count) {
    std::string result(count, '\0');
    fill({reinterpret_cast<std::uint8_t*>(result.data()), count});
    return result;
}

std::uint64_t number() {
    std::uint64_t result = 0;
    fill({reinterpret_cast<std::uint8_t*>(&result), sizeof result});
    return result;
}

} // namespace Harnwick::Random
