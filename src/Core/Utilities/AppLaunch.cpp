#include "Core/Utilities/AppLaunch.h"

#include <cstdlib>

namespace Harnwick::AppLaunch {

bool isRunningUnitTests() {
    return variable("HWKX_UNIT_TESTS").has_value();
}

std::optional<std::string> screenshotScene() {
    return variable("HWKX_SCREENSHOT");
}

bool selfTestAI() {
    return variable("HWKX_SELFTEST_AI") == "1";
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace Harnwick::AppLaunch
