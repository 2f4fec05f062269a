#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Harnwick {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

/// Hashed containers that look up a `std::string_view` without copying it.
template <typename Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;
using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

template <typename Range, typename Value>
constexpr bool contains(const Range& range, const Value& value) {
    return std::find(std::begin(range), std::end(range), value) != std::end(range);
}

template <typename Range, typename Transform>
auto mapped(const Range& range, Transform transform) {
    std::vector<std::decay_t<std::invoke_result_t<Transform&, decltype(*std::begin(range))>>> result;
    result.reserve(std::size(range));
    for (const auto& element : range)
        result.push_back(std::invoke(transform, element));
    return result;
}

template <typename Element, typename Predicate>
std::vector<Element> filtered(std::vector<Element> elements, Predicate keep) {
    std::erase_if(elements, std::not_fn(keep));
    return elements;
}

/// The first `count` elements, or all when there are fewer.
template <typename Element>
std::vector<Element> firstOf(std::vector<Element> elements, std::size_t count) {
    elements.erase(elements.begin() + std::min(count, elements.size()), elements.end());
    return elements;
}

/// One visitor made of several lambdas, for `std::visit`.
template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
template <typename... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

} // namespace Harnwick
