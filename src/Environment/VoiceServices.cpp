#include "Environment/VoiceServices.h"

#include "Core/Persistence/AppDirectories.h"
#include "Features/Voice/LocalVoiceCapture.h"
#include "Platform/Observation/Effect.h"
#include "Platform/Storage/Directories.h"

namespace Harnwick {

std::vector<Path> VoiceServices::speechModels(SpeechModelChoice choice) {
    const auto own = AppDirectories::models();
    const auto installed = Directories::resources();
    const bool accurate = choice == SpeechModelChoice::accurate;
    std::vector<Path> files;
    for (const auto& folder : {own, installed}) {
        const auto small = folder / "whisper-small.bin";
        std::vector<Path> quick = {folder / "whisper-base.bin"};
        if (folder == own)
            quick.push_back(own / "whisper-tiny.bin");
        if (accurate)
            files.push_back(small);
        std::ranges::copy(quick, std::back_inserter(files));
        if (!accurate)
            files.push_back(small);
    }
    return files;
}

VoiceServices::VoiceServices(const SettingsStore& settings)
    : chosenModel_(observe([&settings] { return settings.speechModel.get(); },
                           [](SpeechModelChoice choice) {
                               LocalVoiceCapture::setDefaultModels(VoiceServices::speechModels(choice));
                           })) {}

} // namespace Harnwick
