#include "Platform/GLib/GAsync.h"

namespace Harnwick {

Task<GRef<GAsyncResult>> awaitGIO(std::function<void(GAsyncCall)> start) {
    using Done = Continuation<GRef<GAsyncResult>>;
    const auto finished = [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Done>(static_cast<Done*>(data))->resume(GRef(result));
    };

    const auto cancellable = adopt(g_cancellable_new());
    ScopeExit cancel([&] { g_cancellable_cancel(cancellable.get()); });
    auto result = co_await suspend<GRef<GAsyncResult>>(
        [&](const Done& done) { start({cancellable.get(), finished, new Done(done)}); });
    cancel.dismiss();
    co_return result;
}

Task<std::string> readChunk(GRef<GInputStream> stream) {
    constexpr gsize chunkSize = 256 * 1024;
    const auto result = co_await awaitGIO([&](GAsyncCall call) {
        // Below drawing, so that a fast sender cannot freeze the window.
        g_input_stream_read_bytes_async(stream.get(), chunkSize, G_PRIORITY_DEFAULT_IDLE, call.cancellable,
                                        call.callback, call.data);
    });
    const GBytesHandle bytes(checked(g_input_stream_read_bytes_finish, stream.get(), result.get()));
    co_return std::string(viewOf(bytes.get()));
}

} // namespace Harnwick
