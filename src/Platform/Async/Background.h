#pragma once

#include "Platform/Async/Continuation.h"
#include "Platform/Base/Handle.h"
#include "Platform/Base/ScopeExit.h"

#include <functional>

struct _GThreadPool;

namespace Harnwick {

/// Threads that take work off the main thread.
///
/// Work is a function of no arguments, or of a `std::stop_token` that tells when its task was cancelled.
/// It cannot be interrupted and may outlive whoever asked for it, so it must own what it captures.
class WorkQueue : Pinned {
public:
    /// With one thread, work runs strictly in order.
    explicit WorkQueue(int maximumThreads = 1);
    /// Does not wait; work that is queued still runs.
    ~WorkQueue();
    /// Drops the work that has not begun and waits for the work that runs. Nothing can be queued after.
    void finish();

    static WorkQueue& shared();

    /// Runs `work` and returns its result on the main thread. Work that was cancelled before its turn is skipped.
    template <typename Work>
    auto run(Work work) {
        if constexpr (std::is_invocable_v<Work&, std::stop_token>)
            return runStoppable<std::invoke_result_t<Work&, std::stop_token>>(std::make_shared<Work>(std::move(work)));
        else
            return run([work = std::move(work)](const std::stop_token&) mutable { return work(); });
    }

    /// Runs `job`, which must not throw, without anyone waiting for it.
    void post(std::function<void()> job);

private:
    template <typename T, typename Work>
    Task<T> runStoppable(std::shared_ptr<Work> work) {
        return suspend<T>([this, work = std::move(work)](const Continuation<T>& done) mutable {
            post([done, work = std::move(work)]() mutable {
                // What the work owns goes before its result is handed over, so that none of it outlives the await.
                auto owned = std::move(work);
                if (!done.stopToken().stop_requested()) {
                    done.complete([&] {
                        const ScopeExit release([&] { owned.reset(); });
                        return (*owned)(done.stopToken());
                    });
                }
            });
        });
    }

    _GThreadPool* pool_;
};

/// `co_await background([text] { return parse(text); })` runs work on the shared queue.
template <typename Work>
auto background(Work work) {
    return WorkQueue::shared().run(std::move(work));
}

} // namespace Harnwick
