#pragma once

#include <exception>

namespace Harnwick {

/// What `read` returns, or an empty value when it throws: for a read whose failure the user sees as nothing found.
template <typename Read>
auto orEmpty(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace Harnwick
