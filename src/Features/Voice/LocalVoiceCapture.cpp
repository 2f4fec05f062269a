#include "Features/Voice/LocalVoiceCapture.h"

#include "Features/Voice/VoiceLanguage.h"
#include "Platform/Async/Background.h"
#include "Platform/Audio/AudioCapture.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Speech/SpeechModel.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Harnwick {

namespace {

std::vector<Path>& defaultModels() {
    static std::vector<Path> models;
    return models;
}

/// The most that one capture records: ten seconds.
constexpr std::size_t maximumSamples = 10 * SpeechModel::sampleRate;
/// A microphone gives its first samples within a fraction of a second; an input that gives none in the time that a
/// whole capture may take is no usable one.
constexpr auto firstSamplesLimit = 10s;
/// What is decoded after the last half second that held a voice, for the fading end of its last word.
constexpr std::size_t afterTheVoice = SpeechModel::sampleRate * 3 / 4;

/// Where the audio input is opened and closed, one after the other, so that a capture's input is always closed after
/// it was opened, and the next capture's opened after that.
WorkQueue& audioThread() {
    static auto* queue = new WorkQueue(1);
    return *queue;
}

/// The threads of the process's captures that have yet to end: those that record, decode and free a model.
struct Running {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<std::weak_ptr<LocalVoiceCapture::State>> captures;
    int threads = 0;
};

/// Never destroyed, as the threads may end after the process has begun to.
Running& running() {
    static auto* threads = new Running;
    return *threads;
}

/// Counts a thread of a capture from now until it goes.
class RunningThread {
public:
    RunningThread() {
        const std::scoped_lock hold(running().lock);
        ++running().threads;
    }
    RunningThread(const RunningThread&) = delete;
    RunningThread& operator=(const RunningThread&) = delete;
    ~RunningThread() {
        {
            const std::scoped_lock hold(running().lock);
            --running().threads;
        }
        running().ended.notify_all();
    }
};

} // namespace

namespace VoiceTranscript {

namespace {

/// The shortest run of words that the model's repetition is told by. Two words said twice are how people speak ("very
/// very good", "no, no"); a run of three or more said again straight after is the model going on over silence.
constexpr std::size_t shortestRepeatedRun = 3;

/// The text with each run of words that follows itself at once, with or without marks between, said once, and with the
/// start of the run that the model's length cut off after it. Case and marks do not tell runs apart.
std::string withoutRepeatedRuns(std::string_view text) {
    const auto words = Text::words(text);
    std::vector<std::string> keys;
    for (const auto word : words)
        keys.push_back(Text::lowercased(Text::trim(word, Text::isPunctuation)));
    const auto same = [&](std::size_t first, std::size_t second, std::size_t length) {
        return std::equal(keys.begin() + static_cast<std::ptrdiff_t>(first),
                          keys.begin() + static_cast<std::ptrdiff_t>(first + length),
                          keys.begin() + static_cast<std::ptrdiff_t>(second));
    };
    std::vector<std::string_view> kept;
    for (std::size_t at = 0; at < words.size();) {
        std::size_t length = shortestRepeatedRun;
        while (at + 2 * length <= words.size() && !same(at, at + length, length))
            ++length;
        if (at + 2 * length > words.size()) {
            kept.push_back(words[at++]);
            continue;
        }
        kept.insert(kept.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                    words.begin() + static_cast<std::ptrdiff_t>(at + length));
        // The mark that led into the run said again goes with it.
        kept.back() = Text::trimEnd(kept.back(), [](char32_t mark) { return mark == ',' || mark == ';'; });
        auto next = at + length;
        while (next + length <= words.size() && same(at, next, length))
            next += length;
        if (const auto rest = words.size() - next; rest > 0 && rest < length && same(at, next, rest))
            next = words.size();
        at = next;
    }
    return Text::join(kept, " ");
}

} // namespace

std::string cleaned(std::string_view text) {
    std::string kept;
    int depth = 0;
    for (const char letter : text) {
        if (letter == '[' || letter == '(')
            ++depth;
        else if ((letter == ']' || letter == ')') && depth > 0)
            --depth;
        else if (depth == 0)
            kept += letter;
    }
    // Over a long silence after the words, the model may say them again and again: once is what was said.
    std::vector<std::string_view> said;
    for (const auto sentence : Text::sentences(kept)) {
        const auto trimmed = Text::trim(sentence);
        const auto words = [](std::string_view text) { return Text::trimEnd(text, Text::isPunctuation); };
        if (!trimmed.empty() && (said.empty() || words(said.back()) != words(trimmed)))
            said.push_back(trimmed);
    }
    std::string result;
    for (const auto sentence : said)
        result += (result.empty() ? "" : " ") + std::string(sentence);
    result = withoutRepeatedRuns(result);
    if (result.ends_with('.') && !result.ends_with(".."))
        result.pop_back();
    return std::string(Text::trim(result));
}

bool isLikelyNoise(std::string_view text, float noSpeechProbability) {
    const auto words = std::ranges::count(Text::trim(text), ' ') + 1;
    return noSpeechProbability >= 0.8F && words <= 2;
}

bool mayHoldSpeech(std::span<const float> samples) {
    constexpr std::size_t window = SpeechModel::sampleRate / 50;
    constexpr float threshold = 0.01F;
    for (std::size_t start = 0; start < samples.size(); start += window) {
        const auto piece = samples.subspan(start, std::min(window, samples.size() - start));
        double energy = 0;
        for (const float sample : piece)
            energy += static_cast<double>(sample) * sample;
        if (std::sqrt(energy / static_cast<double>(piece.size())) >= threshold)
            return true;
    }
    return false;
}

} // namespace VoiceTranscript

/// What the recording thread, the decoding thread and the main thread share.
struct LocalVoiceCapture::State {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<float> samples;
    std::size_t blocks = 0;
    /// The input failed or went away.
    bool inputFailed = false;
    /// How far the samples were looked at for a voice that is still speaking.
    std::size_t checkedUpTo = 0;
    /// The end of the last half second that held a voice, and of the samples that were last decoded.
    std::size_t voicedUpTo = 0;
    std::size_t decodedUpTo = 0;
    /// The last text that went out.
    std::string lastSent;
    bool audioEnded = false;
    bool stopped = false;
    /// Cuts the running decode short: set on a stop, and on the end of the audio, after which only the decode of the
    /// whole recording counts. Set and cleared under the lock.
    std::atomic<bool> stopDecoding = false;
    Receive receive;
    std::shared_ptr<SpeechModel> model;
    /// Only on the audio thread.
    std::unique_ptr<AudioCapture> audio;

    void send(VoiceRecognitionEvent event) {
        Receive to;
        {
            const std::scoped_lock hold(lock);
            if (stopped)
                return;
            to = receive;
        }
        to(std::move(event));
    }
};

void LocalVoiceCapture::setDefaultModels(std::vector<Path> models) {
    defaultModels() = std::move(models);
}

void LocalVoiceCapture::stopAll() {
    std::vector<std::shared_ptr<State>> captures;
    {
        const std::scoped_lock hold(running().lock);
        for (const auto& each : std::exchange(running().captures, {})) {
            if (auto capture = each.lock())
                captures.push_back(std::move(capture));
        }
    }
    for (const auto& state : captures) {
        {
            const std::scoped_lock hold(state->lock);
            state->stopped = true;
            state->receive = nullptr;
            state->stopDecoding = true;
        }
        state->changed.notify_all();
    }
    captures.clear();
    // A decode that was told to stop ends within one step of the model.
    std::unique_lock hold(running().lock);
    running().ended.wait_for(hold, 5s, [] { return running().threads == 0; });
}

LocalVoiceCapture::LocalVoiceCapture() : LocalVoiceCapture(Options{.models = defaultModels()}) {}

LocalVoiceCapture::LocalVoiceCapture(Options options)
    : options_(std::move(options)), state_(std::make_shared<State>()) {
    if (options_.language.empty())
        options_.language = VoiceLanguage::current();
}

LocalVoiceCapture::~LocalVoiceCapture() {
    stop();
}

Task<> LocalVoiceCapture::authorize() {
    const bool knows = SpeechModel::knowsLanguage(options_.language);
    voiceLog(fmt::format("recognizer language known={}", knows));
    if (!knows)
        throw VoiceInputError(VoiceInputError::Kind::onDeviceUnavailable);
    const int threads = options_.threads;
    // The models folder may be on a drive that is slow to answer: it is looked at off the window's thread.
    auto model = co_await background([models = options_.models, threads]() -> std::shared_ptr<SpeechModel> {
        std::optional<Path> file;
        for (const auto& each : models) {
            std::error_code error;
            if (std::filesystem::is_regular_file(each, error)) {
                file = each;
                break;
            }
        }
        voiceLog(fmt::format("recognizer model present={}", file.has_value()));
        if (!file)
            return nullptr;
        try {
            auto model = std::make_shared<SpeechModel>(*file, threads);
            // The first decode of a model sets up its buffers and takes several times as long as the next; done
            // here, before recording begins, it holds up no words.
            const std::vector<float> quiet(SpeechModel::sampleRate / 2, 0.0F);
            const std::atomic<bool> stop = false;
            model->transcribe(quiet, "en", stop);
            return model;
        } catch (const SpeechModel::LoadFailed&) {
            return nullptr;
        }
    });
    if (!model)
        throw VoiceInputError(VoiceInputError::Kind::onDeviceUnavailable);
    state_->model = std::move(model);
}

namespace {

/// Opens the input for the capture, unless it was stopped first, and waits for its first samples. On the audio
/// thread. False when no input opens, or when the one that opened fails or stays silent before giving any.
bool openAudio(const std::shared_ptr<LocalVoiceCapture::State>& state);
/// Closes the input, on the audio thread; harmless when it is closed.
void closeAudio(const std::shared_ptr<LocalVoiceCapture::State>& state);

} // namespace

Task<> LocalVoiceCapture::start(Receive receive) {
    if (!state_->model)
        throw VoiceInputError(VoiceInputError::Kind::unavailable);
    const auto state = state_;
    const auto language = options_.language;
    const auto interval = options_.decodeInterval;
    {
        const std::scoped_lock hold(state->lock);
        state->receive = std::move(receive);
    }
    if (!co_await audioThread().run([state] { return openAudio(state); })) {
        voiceLog("start failed");
        stop();
        throw VoiceInputError(VoiceInputError::Kind::noInput);
    }
    {
        const std::scoped_lock hold(state->lock);
        if (state->stopped)
            co_return;
    }
    voiceLog("engine started");

    // Every half second in which the decoding has yet to reach the last voice, the words heard so far go out again:
    // the silence that ends a capture is silence of the speaker, and what was said is all decoded by then, however
    // far a busy computer makes the decoding lag.
    {
        const std::scoped_lock hold(running().lock);
        auto& captures = running().captures;
        std::erase_if(captures, [](const auto& each) { return each.expired(); });
        captures.push_back(state);
    }
    std::thread([state = state, counted = std::make_unique<RunningThread>()]() mutable {
        // What the thread holds goes before it counts as ended.
        const ScopeExit end([&] {
            state.reset();
            counted.reset();
        });
        for (;;) {
            VoiceRecognitionEvent stillSpeaking;
            Receive receive;
            {
                std::unique_lock hold(state->lock);
                state->changed.wait_for(hold, 500ms, [&] { return state->stopped; });
                if (state->stopped)
                    return;
                if (state->lastSent.empty() || state->decodedUpTo >= state->voicedUpTo)
                    continue;
                stillSpeaking.text = state->lastSent;
                receive = state->receive;
            }
            if (receive)
                receive(std::move(stillSpeaking));
        }
    }).detach();

    std::thread([state = state, model = state->model, language, interval,
                 counted = std::make_unique<RunningThread>()]() mutable {
        const ScopeExit end([&] {
            model.reset();
            state.reset();
            counted.reset();
        });
        std::string lastSent;
        bool heard = false;
        auto next = std::chrono::steady_clock::now() + interval;
        for (;;) {
            std::vector<float> samples;
            bool ended = false;
            {
                // A decode that took longer than the interval is followed by the next at once.
                std::unique_lock hold(state->lock);
                state->changed.wait_until(hold, next, [&] { return state->stopped || state->audioEnded; });
                next = std::chrono::steady_clock::now() + interval;
                if (state->stopped)
                    return;
                // Up to a little after the last voice: over silence the model makes up words, and takes the
                // longer the more it writes.
                auto voiced = state->voicedUpTo;
                if (VoiceTranscript::mayHoldSpeech(std::span(state->samples).subspan(state->checkedUpTo)))
                    voiced = state->samples.size();
                const auto end = std::min(state->samples.size(), voiced + afterTheVoice);
                samples.assign(state->samples.begin(), state->samples.begin() + static_cast<std::ptrdiff_t>(end));
                ended = state->audioEnded;
                // The end of the audio cut the last decode short; this one of the whole recording must run.
                if (ended)
                    state->stopDecoding = false;
            }
            std::string text;
            if (VoiceTranscript::mayHoldSpeech(samples)) {
                const auto began = std::chrono::steady_clock::now();
                const auto transcript = model->transcribe(samples, language, state->stopDecoding);
                voiceLog(fmt::format(
                    "decode samples={} ms={}", samples.size(),
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                        .count()));
                if (!transcript) {
                    const std::scoped_lock hold(state->lock);
                    if (state->stopped || ended)
                        return;
                    continue;
                }
                text = VoiceTranscript::cleaned(transcript->text);
                if (!heard && VoiceTranscript::isLikelyNoise(text, transcript->noSpeechProbability))
                    text.clear();
            }
            heard = heard || !text.empty();
            if (ended) {
                if (heard)
                    state->send({.text = text.empty() ? lastSent : text, .isFinal = true});
                else
                    state->send({.failure = "No speech detected",
                                 .failureDomain = VoiceRecognitionEvent::noSpeechDomain,
                                 .failureCode = VoiceRecognitionEvent::noSpeechCode});
                return;
            }
            {
                const std::scoped_lock hold(state->lock);
                state->decodedUpTo = samples.size();
                if (!text.empty())
                    state->lastSent = text;
            }
            if (!text.empty() && text != lastSent) {
                lastSent = text;
                state->send({.text = text});
            }
        }
    }).detach();
}

void LocalVoiceCapture::endAudio() {
    {
        const std::scoped_lock hold(state_->lock);
        if (state_->audioEnded)
            return;
        state_->audioEnded = true;
        state_->stopDecoding = true;
        voiceLog(fmt::format("endAudio: buffers={}", state_->blocks));
    }
    state_->changed.notify_all();
    closeAudio(state_);
}

void LocalVoiceCapture::stop() {
    {
        const std::scoped_lock hold(state_->lock);
        state_->stopped = true;
        state_->receive = nullptr;
        state_->stopDecoding = true;
    }
    state_->changed.notify_all();
    closeAudio(state_);
    // Freeing the model gives a few hundred megabytes back to the system, which takes a while. The decoding thread
    // may hold it still, and then frees it itself.
    if (auto model = std::move(state_->model)) {
        WorkQueue::shared().post([model = std::move(model), counted = std::make_shared<RunningThread>()]() mutable {
            model.reset();
            counted.reset();
        });
    }
}

namespace {

bool openAudio(const std::shared_ptr<LocalVoiceCapture::State>& state) {
    {
        const std::scoped_lock hold(state->lock);
        if (state->stopped)
            return true;
    }
    const std::weak_ptr weak = state;
    try {
        state->audio = std::make_unique<AudioCapture>(AudioCapture::Handlers{
            .samples =
                [weak](std::span<const float> block) {
                    const auto state = weak.lock();
                    if (!state)
                        return;
                    const std::scoped_lock hold(state->lock);
                    if (++state->blocks == 1) {
                        voiceLog(fmt::format("first audio buffer frames={}", block.size()));
                        state->changed.notify_all();
                    }
                    if (state->audioEnded)
                        return;
                    const auto room = maximumSamples - std::min(maximumSamples, state->samples.size());
                    state->samples.insert(state->samples.end(), block.begin(),
                                          block.begin() + std::min(room, block.size()));
                    constexpr std::size_t half = SpeechModel::sampleRate / 2;
                    if (state->samples.size() >= state->checkedUpTo + half) {
                        if (VoiceTranscript::mayHoldSpeech(std::span(state->samples).subspan(state->checkedUpTo)))
                            state->voicedUpTo = state->samples.size();
                        state->checkedUpTo = state->samples.size();
                    }
                },
            // Before the first samples the opening reports it, as no input.
            .interrupted =
                [weak] {
                    const auto state = weak.lock();
                    if (!state)
                        return;
                    bool wasRecording = false;
                    {
                        const std::scoped_lock hold(state->lock);
                        state->inputFailed = true;
                        wasRecording = state->blocks > 0;
                    }
                    state->changed.notify_all();
                    if (wasRecording)
                        state->send({.failure = "Audio interrupted", .failureDomain = "GStreamer", .failureCode = 0});
                },
        });
    } catch (const AudioCapture::Unavailable&) {
        return false;
    }
    std::unique_lock hold(state->lock);
    state->changed.wait_for(hold, firstSamplesLimit,
                            [&] { return state->blocks > 0 || state->inputFailed || state->stopped; });
    if (state->blocks == 0 && !state->stopped)
        voiceLog(fmt::format("no audio before the first buffer failed={}", state->inputFailed));
    return state->blocks > 0 || state->stopped;
}

void closeAudio(const std::shared_ptr<LocalVoiceCapture::State>& state) {
    audioThread().post([state = state, counted = std::make_shared<RunningThread>()]() mutable {
        // Closing waits for the recording thread, which may be waiting for the lock.
        std::unique_ptr<AudioCapture> audio = std::move(state->audio);
        audio.reset();
        state.reset();
        counted.reset();
    });
}

} // namespace

} // namespace Harnwick
