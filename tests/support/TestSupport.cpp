#include "support/TestSupport.h"

#include <cstdlib>

namespace Harnwick {

Duration stretched(Duration limit) {
#if defined(__SANITIZE_ADDRESS__)
    constexpr double sanitizers = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr double sanitizers = 5;
#else
    constexpr double sanitizers = 1;
#endif
#else
    constexpr double sanitizers = 1;
#endif
    static const double load = [] {
        const char* seconds = std::getenv("HARNWICK_TEST_TIMEOUT");
        const double value = seconds ? std::strtod(seconds, nullptr) / 30 : 1;
        return value > 1 ? value : 1;
    }();
    return std::chrono::duration_cast<Duration>(limit * sanitizers * load);
}

void runUntil(const std::function<bool()>& condition, Duration limit) {
    const auto deadline = std::chrono::steady_clock::now() + stretched(limit);
    // Conditions may depend on other threads or processes, which do not wake the loop.
    const auto heartbeat = Timer::repeating(10ms, [] {});
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("The awaited condition did not come true in time.");
        MainLoop::runOnce();
    }
}

void runFor(Duration duration) {
    wait(sleepFor(duration));
}

std::optional<std::filesystem::path> testData(const std::filesystem::path& relative) {
    const char* root = std::getenv("HARNWICK_TEST_DATA");
    if (!root || !std::filesystem::exists(root / relative))
        return std::nullopt;
    return root / relative;
}

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = std::filesystem::temp_directory_path() / "harnwick-test-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), pattern);
    path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace Harnwick
