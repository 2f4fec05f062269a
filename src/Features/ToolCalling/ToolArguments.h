#pragma once

#include "Platform/JSON/JSONForward.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// A call's arguments, read once from the model's text when the call is validated. The tools read their values here;
/// a copy shares the object.
class ToolArguments {
public:
    /// No arguments.
    ToolArguments();
    /// The members of a JSON object, its texts bounded as every text from outside is; an empty text is no arguments.
    /// None for anything else.
    static std::optional<ToolArguments> read(std::string_view json);

    /// One argument as text: a string unchanged, a number in decimal, true and false as "1" and "0".
    std::optional<std::string> text(std::string_view key) const;
    /// The first of two keys that gives a text, as a model may use either name.
    std::optional<std::string> text(std::string_view key, std::string_view otherKey) const;
    /// An integer as a model may write it: "+4" and 4.0 are 4; "4a" and an overflow are none.
    std::optional<std::int64_t> integer(std::string_view key) const;
    /// Only a JSON true is true: the text "true" is not.
    bool isTrue(std::string_view key) const;

    /// The arguments as "key value" words, leaving out those that are false or 0.
    std::string significantText() const;
    /// Each member as "key=value", joined by "&" in the order of the keys: equal for equal calls.
    std::string canonicalText() const;
    /// The member whose value is the longest, in characters, with that length; none without members.
    struct Longest {
        std::string key;
        std::size_t characters = 0;
    };
    std::optional<Longest> longest() const;

    const JSON& object() const { return *object_; }

    bool operator==(const ToolArguments& other) const;

private:
    explicit ToolArguments(std::shared_ptr<const JSON> object) : object_(std::move(object)) {}

    std::shared_ptr<const JSON> object_;
};

} // namespace Harnwick
