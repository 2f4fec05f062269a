#pragma once

#include <memory>

namespace Harnwick {

template <auto release>
struct Releaser {
    void operator()(auto* resource) const { release(resource); }
};

/// Owns a C resource: `Handle<sqlite3, sqlite3_close>`.
template <typename Resource, auto release>
using Handle = std::unique_ptr<Resource, Releaser<release>>;

/// A base for objects whose address others hold.
class Pinned {
public:
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

protected:
    Pinned() = default;
    ~Pinned() = default;
};

} // namespace Harnwick
