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
/// kills it, and so does the end of this process. Throws when it cannot be started.
Task<ProcessResult> runProcess(Path program, std::vector<std::string> arguments, std::string input = {});

} // namespace Harnwick
