#pragma once

#include "Platform/Storage/File.h"

#include <optional>
#include <stop_token>

namespace Harnwick::ModelFileInstaller {

/// Checks `staged` and only then puts it in the place of `destination`, in one step. Reads the whole file, so it is
/// not for the main thread.
void install(const Path& staged, const Path& destination, std::int64_t expectedBytes,
             const std::optional<std::string>& sha256, const std::stop_token& stop = {});

} // namespace Harnwick::ModelFileInstaller
