#pragma once

#include <filesystem>

/// What the processes of the engine inherit from ours.
namespace Harnwick::EngineProcesses {

/// Has GIO load the modules in `modules` into each process of the engine, and of ours, the first time it asks GIO
/// for a default. There they register the socket types before the process connects to a bus: the engine's network
/// process on GLib 2.74 otherwise sticks at start a few times in a hundred, and answers nothing. Called
/// before the program starts a thread, as it changes the process's environment.
void prepare(const std::filesystem::path& modules);
/// Whether `modules` holds a module that GIO would load: without one, as when a packager leaves it out, each process
/// of the engine starts without that guard.
bool hasModules(const std::filesystem::path& modules);

} // namespace Harnwick::EngineProcesses
