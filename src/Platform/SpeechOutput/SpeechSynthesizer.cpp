#include "Platform/SpeechOutput/SpeechSynthesizer.h"

#include "Platform/Async/Background.h"
#include "Platform/Audio/AudioPlayer.h"

#include <espeak-ng/speak_lib.h>
#include <libspeechd.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace Harnwick {

namespace {

/// The synthesiser of our own, for when the desktop has no speech service. It makes the samples; the player plays them.
class ESpeakVoice {
public:
    static ESpeakVoice* shared() {
        static ESpeakVoice* voice = [] {
            const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
            return rate > 0 ? new ESpeakVoice(rate) : nullptr;
        }();
        return voice;
    }

    void speak(const std::string& text, const std::string& language) {
        const std::scoped_lock hold(lock_);
        if (espeak_SetVoiceByName(language.c_str()) != EE_OK)
            espeak_SetVoiceByName("en");
        samples_.clear();
        espeak_SetSynthCallback(collect);
        espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, this);
        AudioPlayer::play(std::move(samples_), rate_);
        samples_ = {};
    }

private:
    explicit ESpeakVoice(int rate) : rate_(rate) {}

    static int collect(short* samples, int count, espeak_EVENT* events) {
        auto* self = static_cast<ESpeakVoice*>(events ? events->user_data : nullptr);
        if (self && samples && count > 0)
            self->samples_.insert(self->samples_.end(), samples, samples + count);
        return 0;
    }

    std::mutex lock_;
    std::vector<std::int16_t> samples_;
    int rate_;
};

} // namespace

class SpeechSynthesizer::Engine {
public:
    ~Engine() {
        if (connection_)
            spd_close(connection_);
    }

    void speak(const std::string& text, const std::string& language) {
        if (!triedService_) {
            triedService_ = true;
            connection_ = spd_open("harnwick", "main", nullptr, SPD_MODE_THREADED);
        }
        if (connection_) {
            spd_set_language(connection_, language.c_str());
            // SPD_TEXT would cut the text before it short; a message waits its turn.
            if (spd_say(connection_, SPD_MESSAGE, text.c_str()) >= 0)
                return;
        }
        if (auto* voice = ESpeakVoice::shared())
            voice->speak(text, language);
    }

private:
    SPDConnection* connection_ = nullptr;
    bool triedService_ = false;
};

namespace {

/// Connecting may start the speech service, which takes a while, so all speaking happens on one thread of its own.
WorkQueue& speakingQueue() {
    static auto* queue = new WorkQueue(1);
    return *queue;
}

} // namespace

SpeechSynthesizer::SpeechSynthesizer() : engine_(std::make_shared<Engine>()) {}

SpeechSynthesizer::~SpeechSynthesizer() {
    speakingQueue().post([engine = std::move(engine_)] {});
}

void SpeechSynthesizer::speak(const std::string& text, const std::string& language) {
    speakingQueue().post([engine = engine_, text, language] { engine->speak(text, language); });
}

} // namespace Harnwick
