#include "Platform/Device/Subprocess.h"

#include "Platform/GLib/GAsync.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

namespace Harnwick {
namespace {

constexpr auto parentVariable = "HARNWICK_PARENT_PROCESS";

} // namespace

Task<ProcessResult> runProcess(Path program, std::vector<std::string> arguments, std::string input) {
    std::vector<const char*> argv{program.c_str()};
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    // GLib spawns only a child that keeps the descriptors; otherwise it copies the whole browser, which stalls the
    // main loop for as long as the browser is large. The child closes them itself.
    const auto launcher = adopt(g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
        G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_INHERIT_FDS)));
    g_subprocess_launcher_setenv(launcher.get(), parentVariable, std::to_string(getpid()).c_str(), TRUE);
    const auto process = adopt(checked(g_subprocess_launcher_spawnv, launcher.get(), argv.data()));
    const ScopeExit kill([&] { g_subprocess_force_exit(process.get()); });

    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        g_subprocess_communicate_async(process.get(), adoptGBytes(std::move(input)).get(), call.cancellable,
                                       call.callback, call.data);
    });
    GBytes* bytes = nullptr;
    checked(g_subprocess_communicate_finish, process.get(), result.get(), &bytes, nullptr);
    ProcessResult outcome{.output = std::string(viewOf(GBytesHandle(bytes).get()))};
    if (g_subprocess_get_if_exited(process.get()))
        outcome.exitStatus = g_subprocess_get_exit_status(process.get());
    co_return outcome;
}

std::optional<Path> findProgram(const std::string& name) {
    const std::unique_ptr<char, decltype(&g_free)> found(g_find_program_in_path(name.c_str()), g_free);
    return found ? std::optional<Path>(found.get()) : std::nullopt;
}

void endWithParentProcess() {
    const char* parent = std::getenv(parentVariable);
    if (!parent)
        return;
    close_range(STDERR_FILENO + 1, ~0U, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have gone before the line above.
    if (std::to_string(getppid()) != parent)
        std::_Exit(EXIT_FAILURE);
}

} // namespace Harnwick
