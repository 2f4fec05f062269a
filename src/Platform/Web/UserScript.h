#pragma once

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

    bool operator==(const UserScript&) const = default;
};

} // namespace Harnwick
