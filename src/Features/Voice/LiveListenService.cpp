#include "Features/Voice/LiveListenService.h"

#include "Core/Utilities/AppLaunch.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Voice/LocalVoiceCapture.h"
#include "Platform/Async/Continuation.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/Subscription.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <variant>

namespace Harnwick {

namespace {

/// The capture that runs anywhere in the process. Main thread only.
const void* activeSession = nullptr;

} // namespace

/// The state of one capture: what was heard, its timers, and the first result, which is the only one that counts.
class LiveListenService::Session : public std::enable_shared_from_this<Session> {
public:
    using Result = std::variant<std::string, std::exception_ptr>;

    Session(std::unique_ptr<VoiceCapture> capture, Duration silenceInterval, std::function<void(std::string)> onPartial)
        : capture_(std::move(capture)), silenceInterval_(silenceInterval), onPartial_(std::move(onPartial)) {}

    /// Authorises, then runs the capture; `done` gets the first result.
    void begin(Continuation<std::string> done, Timing timing) {
        done_ = std::move(done);
        tasks_.spawn([this, timing, weak = weak_from_this()]() -> Task<> {
            std::exception_ptr failure;
            try {
                co_await capture_->authorize();
                co_await capture_->start([weak](VoiceRecognitionEvent event) {
                    MainLoop::post([weak, event = std::move(event)] {
                        if (const auto self = weak.lock())
                            self->receive(event);
                    });
                });
            } catch (...) {
                failure = std::current_exception();
            }
            // Finishing tears the task scope down, so it happens in a turn of its own.
            MainLoop::post([weak, failure, timing] {
                if (const auto self = weak.lock()) {
                    if (failure)
                        self->finish(failure);
                    else if (!self->completion_)
                        self->startTimers(timing);
                }
            });
        });
    }

    void receive(const VoiceRecognitionEvent& event) {
        if (completion_)
            return;
        if (event.text) {
            lastText_ = std::string(Text::trim(*event.text));
            if (!lastText_.empty()) {
                onPartial_(lastText_);
                if (!audioEnded_) {
                    silenceTimer_ = Timer::once(silenceInterval_, [weak = weak_from_this()] {
                        if (const auto self = weak.lock())
                            self->endAudio();
                    });
                }
            }
        }
        if (event.isFinal) {
            finishWithHeardText();
        } else if (event.failure) {
            voiceLog(fmt::format("failure code={} heard={} chars",
                                 event.failureCode ? std::to_string(*event.failureCode) : "-", Text::count(lastText_)));
            if (!lastText_.empty())
                finish(lastText_);
            else if (event.isNoSpeech())
                finishWithHeardText();
            else
                finish(std::make_exception_ptr(VoiceInputError(VoiceInputError::Kind::interrupted)));
        }
    }

    void finish(Result result) {
        if (completion_)
            return;
        completion_ = result;
        voiceLog(fmt::format("finish: {} lastText={} chars",
                             std::holds_alternative<std::string>(result) ? "success" : "failure",
                             Text::count(lastText_)));
        stop();
        if (const auto done = std::exchange(done_, std::nullopt)) {
            if (const auto* text = std::get_if<std::string>(&result))
                done->resume(*text);
            else
                done->fail(std::get<std::exception_ptr>(result));
        }
    }

    /// What `finishListening()` asks for: the end of the audio, and when that was asked for already, the end.
    void finishKeepingWords() {
        stoppedByUser_ = true;
        if (audioEnded_ || !capturing_)
            finishWithHeardText();
        else
            endAudio();
    }

    void stop() {
        if (!tasksEnded_) {
            tasksEnded_ = true;
            tasks_.cancel();
        }
        silenceTimer_ = {};
        finishAudioTimer_ = {};
        timeoutTimer_ = {};
        finalResultTimer_ = {};
        capture_->stop();
    }

private:
    /// Once the capture records.
    void startTimers(Timing timing) {
        capturing_ = true;
        finalResultLimit_ = timing.finalResultLimit;
        finishAudioTimer_ = Timer::once(timing.captureDuration, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->endAudio();
        });
        timeoutTimer_ = Timer::once(timing.timeout, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->endAudio();
        });
    }

    /// Each way of listening to its end comes here. The recogniser may still lag behind the audio (a busy computer
    /// decodes seconds of speech in more seconds), so the result waits for its final one, which holds every word
    /// said before the end, or for the limit on that.
    void endAudio() {
        if (completion_ || audioEnded_)
            return;
        audioEnded_ = true;
        silenceTimer_ = {};
        finalResultTimer_ = Timer::once(finalResultLimit_, [weak = weak_from_this()] {
            if (const auto self = weak.lock()) {
                voiceLog("final result late");
                self->finishWithHeardText();
            }
        });
        capture_->endAudio();
    }

    void finishWithHeardText() {
        if (!lastText_.empty())
            finish(lastText_);
        else if (stoppedByUser_)
            finish(std::make_exception_ptr(ListeningCancelled()));
        else
            finish(std::make_exception_ptr(VoiceInputError(VoiceInputError::Kind::noSpeech)));
    }

    std::unique_ptr<VoiceCapture> capture_;
    Duration silenceInterval_;
    std::function<void(std::string)> onPartial_;
    std::optional<Continuation<std::string>> done_;
    std::optional<Result> completion_;
    std::string lastText_;
    Subscription finishAudioTimer_;
    Subscription timeoutTimer_;
    Subscription silenceTimer_;
    Subscription finalResultTimer_;
    Duration finalResultLimit_{};
    /// The capture records; before that, finishing needs no final result.
    bool capturing_ = false;
    bool audioEnded_ = false;
    /// Finished by `finishListening()`, which with nothing heard is a cancellation.
    bool stoppedByUser_ = false;
    bool tasksEnded_ = false;
    TaskScope tasks_;
};

LiveListenService::LiveListenService(CaptureFactory factory, Timing timing)
    : makeCapture_(std::move(factory)), usesHardware_(!makeCapture_), timing_(timing) {
    if (!makeCapture_)
        makeCapture_ = [] { return std::make_unique<LocalVoiceCapture>(); };
}

LiveListenService::~LiveListenService() {
    cancel();
    if (session_ && activeSession == session_.get())
        activeSession = nullptr;
}

bool LiveListenService::isAnyCaptureRunning() {
    return activeSession != nullptr;
}

Task<std::string> LiveListenService::listen() {
    if (usesHardware_ && AppLaunch::isRunningUnitTests())
        throw HarnwickError::unsupportedCapability("live microphone capture during tests");
    if (activeSession)
        throw VoiceInputError(VoiceInputError::Kind::busy);
    partialTranscript.set("");
    const auto session = std::make_shared<Session>(
        makeCapture_(), timing_.silenceInterval, [this](std::string text) { partialTranscript.set(std::move(text)); });
    activeSession = session.get();
    session_ = session;
    listening_.set(true);
    // Also when the awaiting task is cancelled, which ends the capture as cancelled.
    const ScopeExit cleanUp([this, session] {
        session->finish(std::make_exception_ptr(ListeningCancelled()));
        partialTranscript.set("");
        session->stop();
        if (session_ == session)
            session_.reset();
        if (activeSession == session.get())
            activeSession = nullptr;
        listening_.set(false);
    });
    co_return co_await suspend<std::string>(
        [&](const Continuation<std::string>& done) { session->begin(done, timing_); });
}

void LiveListenService::finishListening() {
    if (const auto session = session_)
        session->finishKeepingWords();
}

void LiveListenService::cancel() {
    if (const auto session = session_)
        session->finish(std::make_exception_ptr(ListeningCancelled()));
}

} // namespace Harnwick
