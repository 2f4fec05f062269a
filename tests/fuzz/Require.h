#pragma once

#include <cstdio>
#include <cstdlib>

namespace Harnwick {

/// Makes a broken promise a finding, in every kind of build.
inline void require(bool promise, int line = __builtin_LINE()) {
    if (promise)
        return;
    std::fprintf(stderr, "The requirement on line %d does not hold.\n", line);
    std::abort();
}

} // namespace Harnwick
