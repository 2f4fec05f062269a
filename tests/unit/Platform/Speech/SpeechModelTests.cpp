#include "Platform/Speech/SpeechModel.h"
#include "Platform/Storage/Directories.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <thread>

namespace Harnwick {
namespace {

/// What espeak-ng says, as 16 kHz samples, or none without espeak-ng.
std::optional<std::vector<float>> spoken(const std::string& words, const TemporaryDirectory& folder) {
    const auto file = folder.path() / "spoken.wav";
    const auto command = "espeak-ng -v en-us -s 150 -w '" + file.string() + "' '" + words + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return std::nullopt;
    std::ifstream input(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(input)), {});
    // A plain RIFF file: 44 bytes of header, then 16-bit mono samples at the rate it names.
    std::int32_t rate = 0;
    std::memcpy(&rate, bytes.data() + 24, sizeof rate);
    const auto count = (bytes.size() - 44) / 2;
    std::vector<float> samples;
    const double step = static_cast<double>(rate) / SpeechModel::sampleRate;
    for (double position = 0; position + 1 < static_cast<double>(count); position += step) {
        const auto index = static_cast<std::size_t>(position);
        std::int16_t sample = 0;
        std::memcpy(&sample, bytes.data() + 44 + index * 2, sizeof sample);
        samples.push_back(static_cast<float>(sample) / 32768.0F);
    }
    return samples;
}

TEST(SpeechModelTest, HearsASpokenCommandWordForWord) {
    const auto file = Directories::resources() / "test-speech-model.bin";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "The test speech model is missing; `scripts/setup-models speech-test` fetches it.";
    const TemporaryDirectory folder;
    const auto samples = spoken("open a new private tab", folder);
    if (!samples)
        GTEST_SKIP() << "espeak-ng is missing.";
    // Stopping one decode leaves the next model whole.
    {
        SpeechModel stopped(file);
        std::atomic<bool> stop = false;
        std::thread stopper([&] { stop = true; });
        stopper.join();
        EXPECT_EQ(stopped.transcribe(*samples, "en", stop), std::nullopt);
    }
    SpeechModel model(file);
    const std::atomic<bool> stop = false;
    const auto transcript = model.transcribe(*samples, "en", stop);
    ASSERT_TRUE(transcript);
    auto text = transcript->text;
    std::ranges::transform(text, text.begin(), [](unsigned char letter) { return std::tolower(letter); });
    EXPECT_THAT(text, testing::HasSubstr("open a new private tab"));
    EXPECT_LT(transcript->noSpeechProbability, 0.5F);

    const std::atomic<bool> stopped = true;
    EXPECT_EQ(model.transcribe(*samples, "en", stopped), std::nullopt);
}

TEST(SpeechModelTest, AFileThatIsNoModelIsRefused) {
    const TemporaryDirectory folder;
    std::ofstream(folder.path() / "broken.bin") << "ggml but not really";
    EXPECT_THROW(SpeechModel(folder.path() / "broken.bin"), SpeechModel::LoadFailed);
    EXPECT_TRUE(SpeechModel::knowsLanguage("de"));
    EXPECT_FALSE(SpeechModel::knowsLanguage("xx"));
}

} // namespace
} // namespace Harnwick
