#include "Platform/Observation/Effect.h"

#include "Platform/Async/Continuation.h"
#include "Platform/Async/MainLoop.h"
#include "Platform/Base/Handle.h"
#include "Platform/Base/ScopeExit.h"

#include <glib.h>

#include <algorithm>
#include <map>

namespace Harnwick {
namespace {

thread_local Effect* runningEffect = nullptr;

/// Runs the effects that are due, at most once a frame.
class Scheduler {
public:
    static Scheduler& shared() {
        // Never destroyed: static observables may still change while the process exits.
        static auto& scheduler = *new Scheduler;
        return scheduler;
    }

    std::uint64_t nextSerial() { return ++lastSerial_; }
    void schedule(std::uint64_t serial, std::weak_ptr<Effect> effect);
    void flush();

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto frame = 16ms;
    /// Effects that keep waking each other must not hold up the main loop.
    static constexpr int maximumRounds = 32;

    void requestFlush();

    std::map<std::uint64_t, std::weak_ptr<Effect>> due_;
    std::uint64_t lastSerial_ = 0;
    Clock::time_point lastFlush_;
    Subscription timer_;
    bool isRequested_ = false;
    bool isFlushing_ = false;
};

} // namespace

class Effect : public std::enable_shared_from_this<Effect>, Pinned {
public:
    explicit Effect(std::function<void()> body) : body_(std::move(body)) {}
    ~Effect() { forgetSources(); }

    void run() {
        forgetSources();
        const ScopeExit restore([outer = std::exchange(runningEffect, this)] { runningEffect = outer; });
        body_();
    }

    /// Nobody is there to catch a failure now; the effect keeps what it showed, and tries at the next change.
    void runAgain() {
        try {
            run();
        } catch (const std::exception&) {
            g_message("Operation failed; sensitive error details omitted");
        }
    }

    void dependOn(const Revision& source) {
        if (sources_.empty() || std::ranges::find(sources_, &source) == sources_.end()) {
            sources_.push_back(&source);
            source.readers_.push_back(this);
        }
    }

    void forget(const Revision& source) { std::erase(sources_, &source); }
    void invalidate() { Scheduler::shared().schedule(serial_, weak_from_this()); }

private:
    void forgetSources() {
        for (const auto* source : std::exchange(sources_, {}))
            std::erase(source->readers_, this);
    }

    std::function<void()> body_;
    std::vector<const Revision*> sources_;
    std::uint64_t serial_ = Scheduler::shared().nextSerial();
};

void Scheduler::schedule(std::uint64_t serial, std::weak_ptr<Effect> effect) {
    due_.try_emplace(serial, std::move(effect));
    if (!isFlushing_)
        requestFlush();
}

void Scheduler::requestFlush() {
    if (std::exchange(isRequested_, true))
        return;
    const auto run = [this] {
        isRequested_ = false;
        flush();
    };
    if (const auto wait = lastFlush_ + frame - Clock::now(); wait > 0ms)
        timer_ = Timer::once(wait, run);
    else
        MainLoop::post(run, MainLoop::Priority::beforeDrawing);
}

void Scheduler::flush() {
    // A flush with nothing due, as each frame asks for, does not count against the next one.
    if (isFlushing_ || due_.empty())
        return;
    isFlushing_ = true;
    const ScopeExit done([this] { isFlushing_ = false; });
    lastFlush_ = Clock::now();
    for (int round = 0; round < maximumRounds && !due_.empty(); ++round) {
        for (const auto& [serial, weak] : std::exchange(due_, {})) {
            due_.erase(serial);
            if (const auto effect = weak.lock())
                effect->runAgain();
        }
    }
    if (!due_.empty())
        requestFlush();
}

Revision::~Revision() {
    for (auto* reader : readers_)
        reader->forget(*this);
}

std::uint64_t Revision::read() const {
    if (runningEffect)
        runningEffect->dependOn(*this);
    return count_;
}

void Revision::changed() {
    ++count_;
    for (auto* reader : readers_)
        reader->invalidate();
}

Subscription effect(std::function<void()> body) {
    const auto effect = std::make_shared<Effect>(std::move(body));
    effect->run();
    return Subscription(effect);
}

Task<bool> until(Duration limit, std::function<bool()> holds) {
    Subscription watch;
    Subscription timer;
    co_return co_await suspend<bool>([&](const Continuation<bool>& done) {
        watch = effect([&holds, done] {
            if (holds())
                done.resume(true);
        });
        timer = Timer::once(limit, [done] { done.resume(false); });
    });
}

void untracked(const std::function<void()>& body) {
    const ScopeExit restore([outer = std::exchange(runningEffect, nullptr)] { runningEffect = outer; });
    body();
}

void flushEffects() {
    Scheduler::shared().flush();
}

} // namespace Harnwick
