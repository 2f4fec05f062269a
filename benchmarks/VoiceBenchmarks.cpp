#include "Features/Voice/LiveListenService.h"
#include "Features/Voice/LocalVoiceCapture.h"
#include "Platform/Speech/SpeechModel.h"
#include "Platform/Storage/Directories.h"
#include "StallWatch.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

// What a capture costs with the speech model that comes with the program, on four threads: the decode of a whole
// spoken command, which is what stands between the end of speech and the final transcript beyond the silence
// interval, and that of the first three quarters of a second, which sets how often a partial text can come; and what
// the model holds in memory while it listens. Then whole captures, as a window runs them, from a sound server of the
// benchmark's own that is fed a spoken command: how long the main thread was held, and what memory listening takes
// and gives back.

namespace Harnwick {
namespace {

double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

/// espeak-ng saying the words, as a WAV file's bytes; none without espeak-ng.
std::optional<std::vector<char>> spokenFile(const std::string& words, const TemporaryDirectory& folder) {
    const auto file = folder.path() / "spoken.wav";
    const auto command = "espeak-ng -v en-us -s 130 -w '" + file.string() + "' '" + words + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream input(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(input)), {});
}

std::int32_t wavRate(const std::vector<char>& bytes) {
    std::int32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, sizeof rate);
    return rate;
}

/// espeak-ng saying the words, as 16 kHz samples; none without espeak-ng.
std::optional<std::vector<float>> spoken(const std::string& words, const TemporaryDirectory& folder) {
    const auto file = spokenFile(words, folder);
    if (!file)
        return std::nullopt;
    const auto& bytes = *file;
    const std::int32_t rate = wavRate(bytes);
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

/// A PulseAudio server of the benchmark's own, in a folder: "speaker" is the default output, and the monitor of
/// "feed" the default input, which is what a capture records.
class SoundServer {
public:
    explicit SoundServer(const Path& folder) : socket_(folder / "native") {
        process_ = spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=false",
                          "--load=module-native-protocol-unix socket=" + socket_.string() + " auth-anonymous=1",
                          "--load=module-null-sink sink_name=speaker", "--load=module-null-sink sink_name=feed"},
                         {"HOME=" + folder.string(), "PATH=" + std::string(std::getenv("PATH") ?: "/usr/bin")});
        if (!process_)
            return;
        setenv("PULSE_SERVER", ("unix:" + socket_.string()).c_str(), 1);
        runUntil([&] { return std::filesystem::exists(socket_) && ask("pactl set-default-sink speaker"); }, 30s);
        ready_ = ask("pactl set-default-source feed.monitor");
        // A null sink that nobody asks for less renders two seconds at a time, and a new recording of its monitor
        // waits for the end of the current two: silence played into it in small pieces makes it a source that gives
        // samples at once, as a microphone does. It renders small pieces only from the end of the two seconds that
        // it was rendering as the silence began, which a recording of its own waits for.
        if (!ready_)
            return;
        const std::string server = "PULSE_SERVER=unix:" + socket_.string();
        silence_ = spawn({"pacat", "--device=feed", "--raw", "--format=s16le", "--rate=16000", "--channels=1",
                          "--latency-msec=10", "/dev/zero"},
                         {server});
        const auto heard = folder / "awake.raw";
        const pid_t recording =
            spawn({"parec", "--device=feed.monitor", "--raw", "--latency-msec=10", heard.string()}, {server});
        runUntil([&] { return std::filesystem::exists(heard) && std::filesystem::file_size(heard) > 0; }, 30s);
        kill(recording, SIGTERM);
        waitpid(recording, nullptr, 0);
    }

    ~SoundServer() {
        for (const pid_t each : {silence_, process_}) {
            if (each) {
                kill(each, SIGTERM);
                waitpid(each, nullptr, 0);
            }
        }
    }

    bool ready() const { return ready_; }

    /// Once something records from the server, plays 16-bit mono samples at the rate given into "feed", in real
    /// time. On a thread of its own, so that the main thread is only the capture's.
    static std::thread playWhenRecorded(const Path& raw, std::int32_t rate) {
        return std::thread([raw, rate] {
            while (!recording())
                std::this_thread::sleep_for(20ms);
            const auto command =
                fmt::format("pacat --device=feed --raw --format=s16le --rate={} --channels=1 '{}'", rate, raw.string());
            benchmark::DoNotOptimize(std::system(command.c_str()));
        });
    }

    static bool recording() {
        FILE* listing = popen("pactl list source-outputs 2>/dev/null", "r");
        if (!listing)
            return false;
        std::string text;
        std::array<char, 4096> chunk{};
        while (const auto read = fread(chunk.data(), 1, chunk.size(), listing))
            text.append(chunk.data(), read);
        pclose(listing);
        return text.find("Corked: no") != std::string::npos;
    }

private:
    static bool ask(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

    /// Starts a program with nothing but this environment and without its output; none when it can't start.
    static pid_t spawn(std::vector<std::string> arguments, std::vector<std::string> environment) {
        const auto pointers = [](std::vector<std::string>& strings) {
            std::vector<char*> result;
            for (auto& each : strings)
                result.push_back(each.data());
            result.push_back(nullptr);
            return result;
        };
        auto argv = pointers(arguments);
        auto envp = pointers(environment);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t process = 0;
        if (posix_spawnp(&process, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            process = 0;
        posix_spawn_file_actions_destroy(&actions);
        return process;
    }

    Path socket_;
    pid_t process_ = 0;
    pid_t silence_ = 0;
    bool ready_ = false;
};

/// Spoken samples with silence before and after, as a raw file for pacat: the silence after lets the capture end on
/// the speaker's silence, as it does at a real microphone.
Path paddedSpeech(const std::vector<char>& wav, const TemporaryDirectory& folder, Duration before, Duration after) {
    const std::int32_t rate = wavRate(wav);
    const auto silence = [rate](Duration length) {
        return std::string(static_cast<std::size_t>(rate * (length / 1ms) / 1000) * 2, '\0');
    };
    const auto file = folder.path() / "spoken.raw";
    std::ofstream output(file, std::ios::binary);
    output << silence(before);
    output.write(wav.data() + 44, static_cast<std::streamsize>(wav.size() - 44));
    output << silence(after);
    return file;
}

void captureASpokenCommandFromTheSoundServer(benchmark::State& state) {
    const auto file = Directories::resources() / "whisper-base.bin";
    if (!std::filesystem::exists(file))
        return state.SkipWithError("Needs the speech model: scripts/setup-models speech.");
    const TemporaryDirectory folder;
    const auto wav = spokenFile("weather forecast for Paris", folder);
    if (!wav)
        return state.SkipWithError("Needs espeak-ng.");
    const SoundServer server(folder.path());
    if (!server.ready())
        return state.SkipWithError("Needs pulseaudio and pulseaudio-utils.");
    LocalVoiceCapture::setDefaultModels({file});
    // The words begin as soon as the capture records, and the silence after them ends it.
    const auto raw = paddedSpeech(*wav, folder, 0ms, 3s);

    LiveListenService service;
    double longestStall = 0;
    double restMB = 0;
    double listeningMB = 0;
    double givenBackS = 0;
    double afterMB = 0;
    double firstKeepsMB = 0;
    int heardRight = 0;
    bool isFirst = true;
    for (auto _ : state) {
        // At rest: before this capture.
        restMB = residentMegabytes();
        double peak = restMB;
        const auto sampling = Timer::repeating(100ms, [&] { peak = std::max(peak, residentMegabytes()); });
        auto feeding = SoundServer::playWhenRecorded(raw, wavRate(*wav));
        std::string heard;
        {
            const StallWatch watch;
            try {
                heard = wait(service.listen(), 60s);
            } catch (const std::exception& error) {
                heard = error.what();
            }
            longestStall = std::max(longestStall, watch.longestMilliseconds());
        }
        feeding.join();
        // Words that begin with the recording the model may write without a capital.
        std::ranges::transform(heard, heard.begin(), [](unsigned char letter) { return std::tolower(letter); });
        heardRight += heard == "weather forecast for paris" ? 1 : 0;
        listeningMB = std::max(listeningMB, peak - restMB);
        // The first capture of a process loads the sound libraries and starts the threads that record and decode,
        // for good: the model and the recording are given back from the second on.
        if (std::exchange(isFirst, false)) {
            // Once the model, some 220 MB, has gone.
            runUntil([&] { return residentMegabytes() < restMB + 50; }, 60s);
            firstKeepsMB = residentMegabytes() - restMB;
            continue;
        }
        const auto ended = Date::now();
        try {
            runUntil([&] { return residentMegabytes() < restMB + 20; }, 60s);
            givenBackS = std::max(givenBackS, (Date::now() - ended) / 1s);
        } catch (const std::runtime_error&) {
            // Not given back within the minute.
            givenBackS = std::numeric_limits<double>::infinity();
        }
        afterMB = residentMegabytes() - restMB;
    }
    state.counters["longest_main_thread_stall_ms"] = longestStall;
    state.counters["rest_MB"] = restMB;
    state.counters["listening_over_rest_MB"] = listeningMB;
    state.counters["given_back_within_s"] = givenBackS;
    state.counters["after_over_rest_MB"] = afterMB;
    state.counters["first_capture_keeps_MB"] = firstKeepsMB;
    state.counters["heard_right"] = heardRight;
}
BENCHMARK(captureASpokenCommandFromTheSoundServer)->Iterations(3)->Unit(benchmark::kMillisecond);

/// Lower-case words, without the marks around them.
std::vector<std::string> wordsOf(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (const char letter : std::string(text) + " ") {
        if (std::isalnum(static_cast<unsigned char>(letter)) || letter == '\'') {
            word += static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
        } else if (!word.empty()) {
            words.push_back(std::exchange(word, {}));
        }
    }
    return words;
}

/// How many of the words said were heard, in their order: the longest run of them, gaps allowed, that the words
/// heard hold. A word heard wrong, left out or split counts as not heard; a word made up costs nothing here, and a
/// phrase counts as heard whole only when the words heard are the words said.
std::size_t wordsHeardRight(const std::vector<std::string>& said, const std::vector<std::string>& heard) {
    std::vector<std::vector<std::size_t>> longest(said.size() + 1, std::vector<std::size_t>(heard.size() + 1));
    for (std::size_t i = 1; i <= said.size(); ++i)
        for (std::size_t j = 1; j <= heard.size(); ++j)
            longest[i][j] = said[i - 1] == heard[j - 1] ? longest[i - 1][j - 1] + 1
                                                        : std::max(longest[i - 1][j], longest[i][j - 1]);
    return longest[said.size()][heard.size()];
}

/// The speech benchmark: spoken searches and commands of a few words each, captured as a window captures them, from
/// the benchmark's own sound server, each beginning as the capture records and followed by silence. What counts is
/// the share of the words said that the transcripts hold, in their order.
void hearSpokenPhrases(benchmark::State& state, const char* modelName) {
    // The installed model, or one that set-up fetched beside it.
    const auto name = std::string(modelName) + ".bin";
    auto file = Directories::resources() / name;
    if (!std::filesystem::exists(file))
        file = Path(HARNWICK_MODEL_CACHE) / name;
    if (!std::filesystem::exists(file))
        return state.SkipWithError("Needs the speech models: scripts/setup-models speech-candidates.");
    static constexpr std::array phrases = {
        "cheap hotels in Rome",
        "weather forecast for Paris",
        "open a new private tab",
        "best pizza near me",
        "flights from London to Berlin",
        "how tall is the Eiffel Tower",
        "recipes with chicken and rice",
        "train times to Edinburgh",
        "search for running shoes",
        "what is the capital of Spain",
        "show my bookmarks",
        "reviews of electric cars",
        // As people say them: places, names, questions and commands of every length.
        "directions to the nearest pharmacy",
        "how many ounces in a pound",
        "translate good morning into German",
        "close this tab",
        "go back",
        "news about the election",
        "who won the football match yesterday",
        "opening hours of the British Museum",
        "convert dollars to euros",
        "symptoms of the flu in children",
        "bus from Manchester airport to the city centre",
        "reload the page",
        "second hand bicycles for sale",
        "when does the sun set today",
        "how to fix a leaking tap",
        "zoom in",
        "cinemas showing films tonight",
        "Thai restaurants in Amsterdam",
        "what time is it in Tokyo",
        "summarize this page",
        "buy tickets for the Louvre",
        "population of Canada",
        "knitting patterns for a winter scarf",
        "is the motorway closed because of snow",
    };
    const TemporaryDirectory folder;
    const SoundServer server(folder.path());
    if (!server.ready())
        return state.SkipWithError("Needs pulseaudio and pulseaudio-utils.");
    LocalVoiceCapture::setDefaultModels({file});
    LiveListenService service;
    // Beside the captures, what decoding each whole phrase costs the model alone, as the final transcript does.
    SpeechModel model(file, 4);
    const std::atomic<bool> stop = false;
    double decoding = 0;
    std::size_t rightDecoded = 0;
    std::size_t said = 0;
    std::size_t right = 0;
    std::size_t whole = 0;
    for (auto _ : state) {
        for (const auto* phrase : phrases) {
            const TemporaryDirectory speech;
            const auto wav = spokenFile(phrase, speech);
            const auto samples = spoken(phrase, speech);
            if (!wav || !samples)
                return state.SkipWithError("Needs espeak-ng.");
            const auto began = std::chrono::steady_clock::now();
            const auto decoded = model.transcribe(*samples, "en", stop);
            decoding += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
            rightDecoded +=
                wordsHeardRight(wordsOf(phrase), wordsOf(decoded ? VoiceTranscript::cleaned(decoded->text) : ""));
            const auto raw = paddedSpeech(*wav, speech, 0ms, 3s);
            auto feeding = SoundServer::playWhenRecorded(raw, wavRate(*wav));
            std::string heard;
            try {
                heard = wait(service.listen(), 60s);
            } catch (const std::exception& error) {
                heard = error.what();
            }
            feeding.join();
            const auto words = wordsOf(phrase);
            const auto heardWords = wordsOf(heard);
            said += words.size();
            right += wordsHeardRight(words, heardWords);
            whole += words == heardWords ? 1 : 0;
            std::fprintf(stderr, "said \"%s\", heard \"%s\"\n", phrase, heard.c_str());
        }
    }
    state.counters["words_heard_right"] = static_cast<double>(right) / static_cast<double>(said);
    state.counters["phrases_heard_whole"] =
        static_cast<double>(whole) / static_cast<double>(phrases.size() * state.iterations());
    state.counters["words_right_decoded_alone"] = static_cast<double>(rightDecoded) / static_cast<double>(said);
    state.counters["decode_s_per_phrase"] = decoding / static_cast<double>(phrases.size() * state.iterations());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
}
BENCHMARK_CAPTURE(hearSpokenPhrases, base, "whisper-base")->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(hearSpokenPhrases, small, "whisper-small")->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
} // namespace Harnwick

BENCHMARK_MAIN();
