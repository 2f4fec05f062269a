#include "Platform/Async/TaskScope.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Observation/Signal.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;

TEST(Effect, GathersChangesAndFollowsOnlyWhatItLastRead) {
    Observable<bool> usesFirst = true;
    Observable<int> first = 1;
    Observable<int> second = 10;
    std::vector<int> seen;
    const auto watch = effect([&] { seen.push_back(*usesFirst ? *first : *second); });

    first.set(2);
    first.set(3);
    runUntil([&] { return seen.size() == 2; });
    first.set(3);
    second.set(11);
    flushEffects();
    usesFirst.set(false);
    flushEffects();
    first.set(4);
    flushEffects();
    EXPECT_THAT(seen, ElementsAre(1, 3, 11));
}

TEST(Effect, EitherSideMayEndFirst) {
    auto source = std::make_unique<Observable<int>>();
    int innerRuns = 0;
    Subscription inner;
    const auto outer = onChange([&] { return source->get(); }, [&](int) { inner.reset(); });
    inner = effect([&] { innerRuns += source->get() + 1; });

    source->set(1);
    flushEffects();
    source.reset();
    EXPECT_EQ(innerRuns, 1);
}

TEST(Effect, NeitherAFailureNorALoopHoldsUpOthers) {
    Observable<int> value;
    Observable<int> restless;
    const auto failing = onChange([&] { return *value; }, [](int) { throw std::runtime_error("failed"); });
    const auto looping = effect([&] { restless.set(*restless + 1); });
    int seen = 0;
    const auto sound = effect([&] { seen = *value; });

    value.set(5);
    flushEffects();
    EXPECT_EQ(seen, 5);
}

Task<> note(Task<bool> waiting, std::optional<bool>* came) {
    *came = co_await std::move(waiting);
}

TEST(Until, WakesOnTheChangeThatMakesItTrueAndGivesUpAtItsLimit) {
    Observable<int> loads;
    Observable<bool> isLoading;
    const auto startedAndEnded = [&] { return *loads > 0 && !*isLoading; };
    TaskScope scope;
    std::optional<bool> came;
    scope.spawn(note(until(60s, startedAndEnded), &came));
    loads.set(1);
    isLoading.set(true);
    flushEffects();
    wait(yield());
    EXPECT_FALSE(came);
    isLoading.set(false);
    runUntil([&] { return came.has_value(); }, 5s);
    EXPECT_EQ(came, true);

    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(wait(until(30ms, [&] { return *loads > 1; })));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 30ms);
    EXPECT_TRUE(wait(until(0ms, [] { return true; })));
}

TEST(Signal, AListenerMayDisconnectAnother) {
    Signal<int> signal;
    int heard = 0;
    Subscription second;
    const auto first = signal.connect([&](int value) {
        heard += value;
        second.reset();
    });
    second = signal.connect([&](int) { heard += 100; });
    signal.emit(1);
    EXPECT_EQ(heard, 1);
}

} // namespace
} // namespace Harnwick
