#pragma once

#include "Platform/Observation/Observable.h"

#include <functional>

namespace Harnwick {

/// An observable or a setting.
template <typename Source, typename T>
concept ReadableAs = !std::invocable<const Source&> && requires(const Source& source) {
    { source.get() } -> std::convertible_to<T>;
};

/// A value that a view shows and follows: a constant, an observable that outlives the view, or a function
/// of observable state.
template <typename T>
class Live {
public:
    Live() : Live(T{}) {}

    template <typename Constant>
        requires std::constructible_from<T, Constant> && (!std::invocable<Constant&>) &&
                     (!std::same_as<std::remove_cvref_t<Constant>, Live>)
    Live(Constant&& constant)
        : read_([value = T(std::forward<Constant>(constant))] { return value; }), isConstant_(true) {}

    template <ReadableAs<T> Source>
    Live(const Source& source) : read_([&source] { return T(source.get()); }) {}

    template <std::invocable Read>
        requires std::constructible_from<T, std::invoke_result_t<Read&>> && (!std::same_as<Read, Live>)
    Live(Read read) : read_([read = std::move(read)] { return T(read()); }) {}

    T operator()() const { return read_(); }
    bool isConstant() const { return isConstant_; }

private:
    std::function<T()> read_;
    bool isConstant_ = false;
};

/// A value that a control shows and changes. Copies refer to the same value.
template <typename T>
class Binding {
public:
    Binding(std::function<T()> get, std::function<void(T)> set) : get_(std::move(get)), set_(std::move(set)) {}

    /// To an observable or a setting that outlives the control.
    template <ReadableAs<T> Source>
        requires requires(Source& source, T value) { source.set(value); }
    Binding(Source& source)
        : Binding([&source] { return source.get(); }, [&source](T value) { source.set(std::move(value)); }) {}

    T get() const { return get_(); }
    T operator()() const { return get_(); }
    void set(T value) const { set_(std::move(value)); }

private:
    std::function<T()> get_;
    std::function<void(T)> set_;
};

/// A screen's own observable value, which lives as long as a copy of the binding does.
template <typename T>
Binding<T> makeState(T initial = {}) {
    const auto state = std::make_shared<Observable<T>>(std::move(initial));
    return {[state] { return state->get(); }, [state](T value) { state->set(std::move(value)); }};
}

} // namespace Harnwick
