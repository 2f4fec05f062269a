#pragma once

namespace Harnwick::FreedMemory {

/// For a long-running program: large blocks go back to the system as soon as they are freed, and so does free memory
/// at the top of a heap. Without this the allocator raises both limits each time a large block is freed, and then
/// keeps every later picture, file or decoded list that size for good. Call first thing in `main`.
void returnLargeBlocksPromptly();

/// Hands the memory that the allocator keeps free back to the system, on a worker. For after a burst of work that
/// freed much at once, such as reading the filter lists.
void releaseNow();

/// The same, once the program has had a quiet moment: each call moves that moment later. For events that come in
/// bursts, such as pages finishing their loads at start.
void releaseWhenQuiet();

} // namespace Harnwick::FreedMemory
