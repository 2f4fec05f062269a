#include "Features/Agent/AgentTrace.h"

#include <fcntl.h>
#include <fmt/chrono.h>
#include <fmt/format.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace Harnwick::AgentTrace {
namespace {

std::once_flag configured;
std::optional<std::filesystem::path> traceFile;

} // namespace

void configure(std::optional<std::filesystem::path> file) {
    std::call_once(configured, [&] { traceFile = std::move(file); });
}

void write(std::string_view message) {
    if (!traceFile)
        return;
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto line = fmt::format("{:%FT%TZ} {}\n", now, message);
    // Never through a link, and for this user alone.
    const int file = ::open(traceFile->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0)
        return;
    [[maybe_unused]] const auto written = ::write(file, line.data(), line.size());
    ::close(file);
}

} // namespace Harnwick::AgentTrace
