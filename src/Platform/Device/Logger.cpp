#include "Platform/Device/Logger.h"

#include <glib.h>

namespace Harnwick {
namespace {

// GLib's warnings and errors are for faults of the program; a failed operation is not one.
constexpr auto errorLevel = G_LOG_LEVEL_MESSAGE;

void write(const char* subsystem, const char* category, GLogLevelFlags level, std::string_view message) {
    g_log_structured(subsystem, level, "HARNWICK_CATEGORY", category, "MESSAGE", "[%s] %.*s", category,
                     static_cast<int>(message.size()), message.data());
}

} // namespace

void Logger::info(std::string_view message) const {
    write(subsystem_, category_, G_LOG_LEVEL_INFO, message);
}

void Logger::error(std::string_view message) const {
    write(subsystem_, category_, errorLevel, message);
}

void Logger::warning(std::string_view message) const {
    write(subsystem_, category_, G_LOG_LEVEL_WARNING, message);
}

void Logger::failure(Operation operation) const {
    g_log_structured(subsystem_, errorLevel, "HARNWICK_CATEGORY", category_, "HWKX_OPERATION", operation.word(),
                     "MESSAGE", "[%s] Operation failed; sensitive error details omitted", category_);
}

} // namespace Harnwick
