#include "Platform/Async/Concurrent.h"

namespace Harnwick {

Task<Subscription> AsyncMutex::lock() {
    const auto waiter = queue_->emplace_back(std::make_shared<Waiter>());
    auto place = Subscription::endingWith([queue = queue_, waiter] {
        std::erase(*queue, waiter);
        if (!queue->empty() && queue->front()->continuation)
            queue->front()->continuation->resume();
    });
    if (queue_->front() != waiter)
        co_await suspend([&](const Continuation<>& turn) { waiter->continuation = turn; });
    co_return place;
}

} // namespace Harnwick
