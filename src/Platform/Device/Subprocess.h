#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Storage/File.h"

#include <vector>

namespace Harnwick {

struct ProcessResult {
    /// None when a signal ended it.
    std::optional<int> exitStatus;
    std::string output;
};

/// Runs a program, without a shell, feeds it `input` and collects its standard output. Cancelling the task
/// kills it. Throws when it cannot be started.
///
/// A program of ours that must not outlive this process calls `endWithParentProcess()` first thing. The child
/// sets that up itself, and closes the descriptors that it inherits, since a set-up function run between fork and
/// exec, or closing them there, would make the kernel copy the whole browser instead of spawning.
Task<ProcessResult> runProcess(Path program, std::vector<std::string> arguments, std::string input = {});

/// The program of that name in the folders of `PATH`, if there is one.
std::optional<Path> findProgram(const std::string& name);

/// In a program started by `runProcess`: the end of the process that started it ends this one too.
void endWithParentProcess();

} // namespace Harnwick
