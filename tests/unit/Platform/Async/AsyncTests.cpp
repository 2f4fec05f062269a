#include "Platform/Async/Background.h"
#include "Platform/Async/Channel.h"
#include "Platform/Async/Concurrent.h"
#include "support/TestSupport.h"

#include <latch>
#include <thread>

namespace Harnwick {
namespace {

using testing::ElementsAre;

Task<int> after(Duration delay, int value) {
    co_await sleepFor(delay);
    if (value < 0)
        throw std::runtime_error("negative");
    co_return value;
}

AsyncStream<int> countTo(int last, int* cleanUps) {
    const ScopeExit cleanUp([&] { ++*cleanUps; });
    for (int value = 1; value <= last; ++value)
        co_yield co_await after(1ms, value);
}

TEST(Task, CarriesValuesAndExceptions) {
    EXPECT_EQ(wait(after(0s, 7)), 7);
    EXPECT_THROW(wait(after(0s, -1)), std::runtime_error);
    EXPECT_EQ(wait(orNone(after(0s, -1))), std::nullopt);
}

TEST(Task, EndsWithItsOwnerWhereverItWaits) {
    for (int turns = 0; turns < 40; ++turns) {
        struct Owner {
            std::vector<int> seen;
            TaskScope tasks;
        };
        int cleanUps = 0;
        auto owner = std::make_unique<Owner>();
        owner->tasks.spawn([&seen = owner->seen, &cleanUps]() -> Task<> {
            auto numbers = countTo(1000, &cleanUps);
            while (const auto number = co_await withTimeout(60s, numbers.next()))
                seen.push_back(co_await background([number] { return *number; }));
        });
        for (int turn = 0; turn < turns; ++turn)
            MainLoop::runOnce();
        owner.reset();
        EXPECT_EQ(cleanUps, 1);
        runFor(2ms);
    }
}

TEST(Task, MayDestroyItsOwnScope) {
    auto scope = std::make_unique<TaskScope>();
    std::vector<int> steps;
    scope->spawn([&]() -> Task<> {
        co_await yield();
        scope.reset();
        steps.push_back(1);
        co_await yield();
        steps.push_back(2);
    });
    runUntil([&] { return !scope; });
    runFor(5ms);
    EXPECT_THAT(steps, ElementsAre(1));
}

TEST(Task, DroppedContinuationEndsTheWait) {
    EXPECT_THROW(wait(suspend([](const Continuation<>&) {})), Abandoned);
}

TEST(Background, RunningWorkLearnsOfCancellation) {
    const auto started = std::make_shared<std::latch>(1);
    const auto stopped = std::make_shared<std::latch>(1);
    TaskScope scope;
    scope.spawn(background([=](const std::stop_token& stop) {
        started->count_down();
        while (!stop.stop_requested())
            std::this_thread::yield();
        stopped->count_down();
    }));
    started->wait();
    scope.cancel();
    stopped->wait();
}

TEST(Channel, DeliversEverythingInOrderAndThenTheError) {
    const Channel<int> channel;
    auto stream = channel.stream();
    const std::jthread sender([channel] {
        for (int value = 0; value < 1000; ++value)
            channel.send(value);
        channel.finish(std::make_exception_ptr(std::runtime_error("end")));
    });
    for (int expected = 0; expected < 1000; ++expected)
        ASSERT_EQ(wait(stream.next()), expected);
    EXPECT_THROW(wait(stream.next()), std::runtime_error);
}

TEST(Concurrent, TimeoutAndWhenAll) {
    EXPECT_THROW(wait(withTimeout(1ms, after(60s, 1))), TimedOut);

    std::vector<Task<int>> tasks;
    tasks.push_back(after(10ms, 1));
    tasks.push_back(after(0s, -1));
    auto outcomes = wait(whenAll(std::move(tasks)));
    EXPECT_EQ(outcomes[0].take(), 1);
    EXPECT_TRUE(outcomes[1].error());
}

TEST(Concurrent, SharedTaskOutlivesACancelledWaiter) {
    SharedTask<int> shared(after(5ms, 3));
    TaskScope().spawn([&]() -> Task<> { co_await shared.result(); });
    EXPECT_EQ(wait(shared.result()), 3);
    EXPECT_EQ(wait(shared.result()), 3);
}

TEST(Concurrent, MutexPassesOverCancelledHoldersAndWaiters) {
    AsyncMutex mutex;
    std::vector<int> order;
    std::array<TaskScope, 4> scopes;
    for (int index = 0; index < 4; ++index) {
        scopes[index].spawn([&, index]() -> Task<> {
            const auto turn = co_await mutex.lock();
            order.push_back(index);
            co_await sleepFor(index == 0 ? 60s : 0s);
        });
    }
    scopes[2].cancel();
    scopes[0].cancel();
    runUntil([&] { return !scopes[3].isBusy(); });
    EXPECT_THAT(order, ElementsAre(0, 1, 3));
}

} // namespace
} // namespace Harnwick
