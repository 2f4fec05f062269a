#pragma once

#include <optional>
#include <string>

/// How the process was started, read from its environment at each call.
namespace Harnwick::AppLaunch {

/// HWKX_UNIT_TESTS is set, as the unit tests do for themselves.
bool isRunningUnitTests();
/// The value of HWKX_SCREENSHOT, even when empty.
std::optional<std::string> screenshotScene();
/// HWKX_SELFTEST_AI is exactly "1".
bool selfTestAI();

std::optional<std::string> variable(const char* name);

} // namespace Harnwick::AppLaunch
