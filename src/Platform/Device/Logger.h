#pragma once

#include <string_view>

namespace Harnwick {

/// Writes to the system log, from any thread. Messages never hold an address, page text or an error's own
/// words. Those of the info level show with G_MESSAGES_DEBUG=all.
class Logger {
public:
    constexpr Logger(const char* subsystem, const char* category) : subsystem_(subsystem), category_(category) {}

    void info(std::string_view message) const;
    void error(std::string_view message) const;
    /// The one line for a failure whose details must not be written down.
    void failure() const { error("Operation failed; sensitive error details omitted"); }

private:
    const char* subsystem_;
    const char* category_;
};

} // namespace Harnwick
