#pragma once

#include "Platform/UI/View.h"

/// The process as the desktop knows it. There is one for each session: a second start hands over its arguments.
namespace Harnwick::UI::Application {

struct Delegate {
    /// Once, in the first process, before any window.
    Action started;
    /// For each start, with its arguments as they were given.
    std::function<void(const std::vector<std::string>& arguments)> opened;
    /// SIGTERM, SIGINT or SIGHUP. The delegate calls `quit()` when it is ready.
    Action askedToQuit;
};

/// Runs until `quit()`, and returns the exit status.
int run(const char* id, const char* name, int argc, char** argv, Delegate);
void quit();

} // namespace Harnwick::UI::Application
