#pragma once

#include <optional>
#include <string>

namespace Harnwick {

/// Scripts of both worlds see the same document, but not each other's variables, functions or message handlers.
enum class ScriptWorld {
    /// That of the page's own scripts, which can watch and imitate whatever runs there.
    page,
    /// The browser's own.
    client,
};

/// A script that the engine runs in each new document.
struct UserScript {
    enum class Time { documentStart, documentEnd };
    enum class Frames { all, main };

    std::string source;
    ScriptWorld world = ScriptWorld::client;
    Time time = Time::documentStart;
    Frames frames = Frames::all;
    /// For a script that depends on its site alone. Where pages of other views run with the view's manager, it runs
    /// in each of them whose top document is on this host, in place of this view's page only: the engine names a
    /// page anew in another site's process only once it shows it, so a window's first page there gets its own
    /// site's script, and never its opener's.
    std::optional<std::string> host;

    bool operator==(const UserScript&) const = default;
};

} // namespace Harnwick
