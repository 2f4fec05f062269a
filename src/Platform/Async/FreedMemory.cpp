#include "Platform/Async/FreedMemory.h"

#include "Platform/Async/Background.h"
#include "Platform/Async/MainLoop.h"

#include <malloc.h>

namespace Harnwick::FreedMemory {
namespace {

/// Blocks from this size on are mapped apart, and unmapped when freed: the allocator's own first value.
constexpr int largeBlock = 128 * 1024;
/// Free memory at the top of a heap beyond this goes back.
constexpr int keptAtTop = 1024 * 1024;

/// Long enough for what a finished load sets off (the page's text, its history entry, the saved tabs) to be done.
constexpr Duration quietMoment(1.5);

} // namespace

void returnLargeBlocksPromptly() {
    // Setting either turns off the allocator's own adjustment of both.
    mallopt(M_MMAP_THRESHOLD, largeBlock);
    mallopt(M_TRIM_THRESHOLD, keptAtTop);
}

/// The allocator keeps what is freed for later, each thread's part in that thread's arena, and gives back only what
/// lies at the top of a heap. Trimming also returns the free pages in between.
void releaseNow() {
    WorkQueue::shared().post([] { malloc_trim(0); });
}

void releaseWhenQuiet() {
    // Lives as long as the main loop, past the static destructors.
    static auto& pending = *new Subscription;
    pending = Timer::once(quietMoment, releaseNow);
}

} // namespace Harnwick::FreedMemory
