#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// What ships with the program: its version, the number of its build, and the texts compiled into it.
struct AppBundle {
    std::optional<std::string> shortVersion;
    std::optional<std::string> buildNumber;
    /// Several windows of one process, each with its own tabs.
    bool supportsMultipleWindows = false;
    /// A text by its path, such as "Legal/Terms.md"; none when it is missing or is not UTF-8.
    std::function<std::optional<std::string>(std::string_view path)> resource;
    /// The message catalog of a language, such as "es", is installed.
    std::function<bool(std::string_view language)> hasCatalog;

    /// The program's own.
    static const AppBundle& main();
    /// The first of `paths` that the bundle has.
    std::optional<std::string> firstResource(std::initializer_list<std::string_view> paths) const;
};

} // namespace Harnwick
