#include "Platform/Async/Background.h"

#include <glib.h>

#include <algorithm>
#include <utility>

namespace Harnwick {
namespace {

using Job = std::function<void()>;

void runJob(gpointer job, gpointer) noexcept {
    const std::unique_ptr<Job> owned(static_cast<Job*>(job));
    (*owned)();
}

} // namespace

WorkQueue::WorkQueue(int maximumThreads) : pool_(g_thread_pool_new(runJob, nullptr, maximumThreads, FALSE, nullptr)) {}

WorkQueue::~WorkQueue() {
    if (pool_)
        g_thread_pool_free(pool_, FALSE, FALSE);
}

void WorkQueue::finish() {
    if (pool_)
        g_thread_pool_free(std::exchange(pool_, nullptr), TRUE, TRUE);
}

WorkQueue& WorkQueue::shared() {
    // Some work waits for the disk, so even a small machine gets several threads.
    static WorkQueue queue(std::max(4, static_cast<int>(g_get_num_processors())));
    return queue;
}

void WorkQueue::post(Job job) {
    g_thread_pool_push(pool_, new Job(std::move(job)), nullptr);
}

} // namespace Harnwick
