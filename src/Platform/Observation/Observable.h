#pragma once

#include <concepts>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Harnwick {

class Effect;

/// Something that effects can depend on, for state that is kept elsewhere, such as in the store.
/// Its getters call `read()` and its mutators `changed()`. Main thread only.
class Revision {
public:
    Revision() = default;
    Revision(const Revision&) = delete;
    Revision& operator=(const Revision&) = delete;
    ~Revision();

    /// The number of changes so far. The running effect, if any, now depends on it.
    std::uint64_t read() const;
    void changed();

private:
    friend class Effect;

    std::uint64_t count_ = 0;
    mutable std::vector<Effect*> readers_;
};

/// A value that brings the effects that have read it up to date when it changes. Writing an equal value
/// notifies nobody; a type without `==` always does. Main thread only.
template <typename T>
class Observable {
public:
    Observable() = default;
    Observable(T value) : value_(std::move(value)) {}

    const T& get() const {
        revision_.read();
        return value_;
    }
    const T& operator*() const { return get(); }
    const T* operator->() const { return &get(); }

    void set(T value) {
        if constexpr (std::equality_comparable<T>) {
            if (value == value_)
                return;
        }
        value_ = std::move(value);
        revision_.changed();
    }

    /// Changes the value in place, without copying or comparing it.
    template <std::invocable<T&> Change>
    void update(Change change) {
        change(value_);
        revision_.changed();
    }

private:
    T value_{};
    Revision revision_;
};

} // namespace Harnwick
