#pragma once

#include "Platform/Async/AsyncStream.h"
#include "Platform/Async/TaskScope.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace Harnwick {

/// A limit on a wait, stretched for a build and a machine that run slowly: five times with the sanitizers, and by
/// HARNWICK_TEST_TIMEOUT over its usual 30 s on a loaded machine. A limit only catches a hang; never a measure.
Duration stretched(Duration limit);

/// Turns the main loop until `condition` holds. Throws when that takes longer than `limit`, stretched.
void runUntil(const std::function<bool()>& condition, Duration limit = 60s);

/// Turns the main loop for a while, to show that something does not happen.
void runFor(Duration duration);

/// Runs a task to its end and returns its result, or throws what it threw.
template <typename T>
T wait(Task<T> task, Duration limit = 60s) {
    Outcome<T> outcome;
    TaskScope scope;
    scope.spawn(captureOutcome(std::move(task), [&](Outcome<T> result) { outcome = std::move(result); }));
    runUntil([&] { return outcome.isSet(); }, limit);
    return outcome.take();
}

/// Runs a stream to its end and returns its elements.
template <typename T>
std::vector<T> collect(AsyncStream<T> stream, Duration limit = 60s) {
    std::vector<T> elements;
    while (auto element = wait(stream.next(), limit))
        elements.push_back(std::move(*element));
    return elements;
}

/// A path below HARNWICK_TEST_DATA, or none when the third-party data is not there and the test should skip.
std::optional<std::filesystem::path> testData(const std::filesystem::path& relative);

/// An empty folder that is removed with this object.
class TemporaryDirectory {
public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace Harnwick
