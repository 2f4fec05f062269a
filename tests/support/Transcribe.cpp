#include "Platform/Speech/SpeechModel.h"
#include "Platform/Storage/Directories.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <vector>

// Decodes at most 30 seconds, in pieces of ten, which is what the model takes at once.
int main(int count, char** arguments) {
    using namespace Harnwick;
    if (count != 2) {
        std::fputs("Usage: Transcribe RECORDING\n", stderr);
        return 2;
    }
    std::ifstream input(arguments[1], std::ios::binary);
    std::vector<float> samples;
    std::int16_t sample = 0;
    while (input.read(reinterpret_cast<char*>(&sample), sizeof sample))
        samples.push_back(static_cast<float>(sample) / 32768.0F);
    try {
        SpeechModel model(Directories::resources() / "test-speech-model.bin");
        const std::atomic<bool> stop = false;
        constexpr std::size_t piece = 10 * SpeechModel::sampleRate;
        for (std::size_t start = 0; start < samples.size(); start += piece) {
            const auto part = std::span(samples).subspan(start, std::min(piece, samples.size() - start));
            if (const auto transcript = model.transcribe(part, "en", stop))
                std::printf("%s\n", transcript->text.c_str());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
