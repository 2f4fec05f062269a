#include "Platform/Speech/SpeechModel.h"

#include "Platform/Device/Device.h"

#include <malloc.h>
#include <whisper.h>

#include <algorithm>

namespace Harnwick {

namespace {

void quiet(ggml_log_level, const char*, void*) {}

} // namespace

SpeechModel::SpeechModel(const Path& file, int threads) : threads_(std::clamp(threads, 1, Device::processorCount())) {
    whisper_log_set(quiet, nullptr);
    auto parameters = whisper_context_default_params();
    parameters.use_gpu = false;
    context_ = whisper_init_from_file_with_params(file.c_str(), parameters);
    if (!context_)
        throw LoadFailed();
}

SpeechModel::~SpeechModel() {
    whisper_free(context_);
    // Its buffers were freed on the thread that decoded, whose heap keeps freed pages unless asked to give them back;
    // a capture is over, and the memory is the computer's again.
    malloc_trim(0);
}

bool SpeechModel::knowsLanguage(const std::string& language) {
    return whisper_lang_id(language.c_str()) >= 0;
}

std::optional<SpeechModel::Transcript>
SpeechModel::transcribe(std::span<const float> samples, const std::string& language, const std::atomic<bool>& stop) {
    auto parameters = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
    // Beside a busy build on two processors, two threads took four times as long as one.
    parameters.n_threads = std::min(threads_, Device::freeProcessors());
    parameters.language = language.c_str();
    parameters.translate = false;
    parameters.no_context = true;
    parameters.no_timestamps = true;
    parameters.single_segment = true;
    parameters.print_progress = false;
    parameters.print_realtime = false;
    parameters.print_special = false;
    parameters.print_timestamps = false;
    parameters.suppress_blank = true;
    parameters.suppress_nst = true;
    // A spoken search or command is a sentence. On a recording cut in mid-word the model would otherwise repeat
    // itself to the end of its context, and then again at higher temperatures: seconds for nothing.
    parameters.max_tokens = 64;
    parameters.temperature_inc = 0.0F;
    // The encoder looks at 50 frames a second: 512 cover the ten seconds of a capture, and keep each decode of a short
    // command cheap, where the model's own 1,500 cover thirty. (A context fitted closer to a short recording makes
    // the model repeat itself.)
    parameters.audio_ctx = 512;
    parameters.abort_callback = [](void* data) { return static_cast<const std::atomic<bool>*>(data)->load(); };
    parameters.abort_callback_user_data = const_cast<std::atomic<bool>*>(&stop);
    const bool failed = whisper_full(context_, parameters, samples.data(), static_cast<int>(samples.size())) != 0;
    if (stop)
        return std::nullopt;
    Transcript transcript;
    // Too short a recording is one the model has nothing to say about yet.
    if (failed)
        return transcript;
    const int segments = whisper_full_n_segments(context_);
    for (int segment = 0; segment < segments; ++segment) {
        transcript.text += whisper_full_get_segment_text(context_, segment);
        transcript.noSpeechProbability =
            std::max(transcript.noSpeechProbability, whisper_full_get_segment_no_speech_prob(context_, segment));
    }
    return transcript;
}

} // namespace Harnwick
