#pragma once

#include "Platform/UI/View.h"

#include <filesystem>

struct _GDBusConnection;

/// The process as the desktop knows it. There is one for each session: a second start hands over its arguments.
namespace Harnwick::UI::Application {

struct Delegate {
    /// Once, in the first process, before any window.
    Action started;
    /// For each start, with its arguments as they were given and the folder that it was made from, against which a
    /// relative path among them is read.
    std::function<void(const std::vector<std::string>& arguments, const std::filesystem::path& folder)> opened;
    /// SIGTERM, SIGINT or SIGHUP. The delegate calls `quit()` when it is ready.
    Action askedToQuit;
    /// In the first process, on its own connection to the session bus before it takes its name there, so that what
    /// it exports answers even the call that started it.
    std::function<void(_GDBusConnection*)> registeringOnBus;
};

enum class Instances {
    /// A second start hands its arguments to the first process and ends.
    one,
    /// Every start is a program of its own, which takes its own arguments.
    each,
};

/// Runs until `quit()`, and returns the exit status.
int run(const char* id, const char* name, int argc, char** argv, Delegate, Instances = Instances::one);
void quit();

} // namespace Harnwick::UI::Application
