#include "Views/Library/SearchPreparation.h"

#include "Platform/Async/MainLoop.h"
#include "Platform/Observation/Effect.h"

#include <chrono>
#include <memory>

namespace Harnwick {

namespace {

using namespace std::chrono_literals;

/// What one turn of the main loop reads: well inside a frame, so that typing and drawing go on beside it.
constexpr auto stepBudget = 4ms;
/// Rows read between looks at the clock; a few hundred microseconds' worth.
constexpr std::size_t rowsPerLook = 500;
/// The pause between steps, which lets the main loop handle what came in meanwhile.
constexpr auto stepPause = 1ms;
/// The wait before the first step, so that a window that has just opened draws first.
constexpr auto firstPause = 20ms;

} // namespace

Subscription preparingSearch(std::function<bool(std::size_t)> prepare, std::function<std::uint64_t()> revision) {
    struct Preparation {
        std::function<bool(std::size_t)> prepare;
        Subscription next;
    };
    const auto preparation = std::make_shared<Preparation>(Preparation{std::move(prepare), {}});
    const auto step = std::make_shared<std::function<void()>>();
    *step = [weak = std::weak_ptr(preparation), weakStep = std::weak_ptr(step)] {
        const auto self = weak.lock();
        const auto again = weakStep.lock();
        if (!self || !again)
            return;
        const auto end = std::chrono::steady_clock::now() + stepBudget;
        do {
            if (self->prepare(rowsPerLook)) {
                self->next = {};
                return;
            }
        } while (std::chrono::steady_clock::now() < end);
        // The next step waits for its turn behind the keys and the frames that came in meanwhile.
        self->next = Timer::once(stepPause, [weakStep] {
            MainLoop::post(
                [weakStep] {
                    if (const auto again = weakStep.lock())
                        (*again)();
                },
                MainLoop::Priority::idle);
        });
    };
    // A change lets the index go only when many rows changed at once, but finding that out costs one step.
    auto watching = observe(std::move(revision),
                            [preparation, step](std::uint64_t) { preparation->next = Timer::once(firstPause, *step); });
    return Subscription::endingWith(
        [preparation, step, watching = std::make_shared<Subscription>(std::move(watching))] {
            watching->reset();
            preparation->next = {};
        });
}

} // namespace Harnwick
