#include "Platform/Speech/SpeechModel.h"
#include "Platform/Storage/Directories.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

// What a capture costs with the speech model that comes with the program, on four threads: the decode of a whole
// spoken command, which is what stands between the end of speech and the final transcript beyond the silence
// interval, and that of the first three quarters of a second, which sets how often a partial text can come; and what
// the model holds in memory while it listens.

namespace Harnwick {
namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

/// espeak-ng saying the words, as 16 kHz samples; none without espeak-ng.
std::optional<std::vector<float>> spoken(const std::string& words, const TemporaryDirectory& folder) {
    const auto file = folder.path() / "spoken.wav";
    const auto command = "espeak-ng -v en-us -s 130 -w '" + file.string() + "' '" + words + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream input(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(input)), {});
    std::int32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, sizeof rate);
    const auto count = (bytes.size() - 44) / 2;
    std::vector<float> samples;
    const double step = static_cast<double>(rate) / SpeechModel::sampleRate;
    for (double position = 0; position + 1 < static_cast<double>(count); position += step) {
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 44 + static_cast<std::size_t>(position) * 2, sizeof sample);
        samples.push_back(static_cast<float>(sample) / 32768.0F);
    }
    return samples;
}

void decodeASpokenCommand(benchmark::State& state) {
    const auto file = Directories::resources() / "whisper-base.bin";
    if (!std::filesystem::exists(file))
        return state.SkipWithError("Needs the speech model: scripts/setup-models speech.");
    const TemporaryDirectory folder;
    const auto samples = spoken("open a new private tab", folder);
    if (!samples)
        return state.SkipWithError("Needs espeak-ng.");
    const double before = residentMegabytes();
    SpeechModel model(file, 4);
    const std::atomic<bool> stop = false;
    const std::span partial(samples->data(), SpeechModel::sampleRate * 3 / 4);
    double whole = 0;
    double first = 0;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model.transcribe(partial, "en", stop));
        first += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        began = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model.transcribe(*samples, "en", stop));
        whole += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["command_seconds"] = static_cast<double>(samples->size()) / SpeechModel::sampleRate;
    state.counters["whole_decode_s"] = whole / runs;
    state.counters["partial_decode_s"] = first / runs;
    state.counters["model_MB"] = residentMegabytes() - before;
}
BENCHMARK(decodeASpokenCommand)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
