#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace Harnwick {

/// How an operation ended: with a value or with an exception. Unset until then.
template <typename T>
class Outcome {
public:
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    void succeed(Value value = {}) { value_.emplace(std::move(value)); }
    void fail(std::exception_ptr error) { error_ = std::move(error); }

    bool isSet() const { return value_ || error_; }
    std::exception_ptr error() const { return error_; }

    /// Moves the value out, or throws the exception.
    T take() {
        if (error_)
            std::rethrow_exception(error_);
        if constexpr (!std::is_void_v<T>)
            return std::move(*value_);
    }

private:
    std::optional<Value> value_;
    std::exception_ptr error_;
};

} // namespace Harnwick
