#pragma once

#include "Platform/Device/Logger.h"

namespace Harnwick::AppLog {

inline constexpr const char* subsystem = "app.harnwick.ios";

inline constexpr Logger general(subsystem, "general");
inline constexpr Logger ai(subsystem, "ai");
inline constexpr Logger persistence(subsystem, "persistence");
inline constexpr Logger launch(subsystem, "launch");
inline constexpr Logger privacy(subsystem, "privacy");

} // namespace Harnwick::AppLog
