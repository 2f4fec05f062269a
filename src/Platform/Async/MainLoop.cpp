#include "Platform/Async/MainLoop.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace Harnwick {
namespace {

using Action = std::function<void()>;

template <gboolean keepSource>
void attach(GSource* source, Action action) {
    const auto run = [](gpointer data) noexcept -> gboolean {
        (*static_cast<Action*>(data))();
        return keepSource;
    };
    const auto destroy = [](gpointer data) { delete static_cast<Action*>(data); };
    g_source_set_callback(source, run, new Action(std::move(action)), destroy);
    g_source_attach(source, nullptr);
}

template <gboolean keepSource>
Subscription startTimer(Duration interval, Action action) {
    const double milliseconds = std::clamp<double>(std::ceil(interval.count() * 1000), 0, G_MAXINT);
    GSource* source = g_timeout_source_new(static_cast<guint>(milliseconds));
    attach<keepSource>(source, std::move(action));
    return Subscription::endingWith([source] {
        g_source_destroy(source);
        g_source_unref(source);
    });
}

int nativePriority(MainLoop::Priority priority) {
    switch (priority) {
    case MainLoop::Priority::normal: return G_PRIORITY_DEFAULT;
    case MainLoop::Priority::beforeDrawing: return G_PRIORITY_HIGH_IDLE;
    case MainLoop::Priority::idle: break;
    }
    return G_PRIORITY_DEFAULT_IDLE;
}

} // namespace

void MainLoop::post(Action action, Priority priority) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, nativePriority(priority));
    attach<G_SOURCE_REMOVE>(source, std::move(action));
    g_source_unref(source);
}

void MainLoop::runOnce() {
    g_main_context_iteration(nullptr, TRUE);
}

Subscription Timer::once(Duration delay, Action action) {
    return startTimer<G_SOURCE_REMOVE>(delay, std::move(action));
}

Subscription Timer::repeating(Duration interval, Action action) {
    return startTimer<G_SOURCE_CONTINUE>(interval, std::move(action));
}

} // namespace Harnwick
