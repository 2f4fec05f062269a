#pragma once

#include "Platform/Async/Continuation.h"
#include "Platform/GLib/GLibError.h"
#include "Platform/GLib/GRef.h"

#include <gio/gio.h>

namespace Harnwick {

/// The last three arguments of an asynchronous GIO function.
struct GAsyncCall {
    GCancellable* cancellable;
    GAsyncReadyCallback callback;
    gpointer data;
};

/// Awaits an asynchronous GIO call, and cancels it when the task is cancelled:
///
///     const auto result = co_await awaitGIO([&](GAsyncCall call) {
///         g_file_read_async(file, G_PRIORITY_DEFAULT, call.cancellable, call.callback, call.data);
///     });
///     const auto stream = adopt(checked(g_file_read_finish, file, result.get()));
///
/// The call may outlive a cancelled task, so it must not be given a buffer in the task's frame.
Task<GRef<GAsyncResult>> awaitGIO(std::function<void(GAsyncCall)> start);

/// Reads the next piece of a stream; empty at its end.
Task<std::string> readChunk(GRef<GInputStream> stream);

} // namespace Harnwick
