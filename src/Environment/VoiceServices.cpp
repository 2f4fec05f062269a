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
        const auto small = folder / (nameOf(SpeechModelChoice::accurate) + ".bin");
        std::vector<Path> quick = {folder / (nameOf(SpeechModelChoice::quick) + ".bin")};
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

std::optional<Path> VoiceServices::modelThatHears(SpeechModelChoice choice) {
    for (auto& file : speechModels(choice)) {
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error))
            return std::move(file);
    }
    return std::nullopt;
}

bool VoiceServices::isInstalled(SpeechModelChoice choice) {
    return std::ranges::any_of(speechModels(choice), [choice](const Path& file) {
        std::error_code error;
        return isOfKind(file, choice) && std::filesystem::is_regular_file(file, error);
    });
}

bool VoiceServices::isOfKind(const Path& file, SpeechModelChoice choice) {
    return (nameOf(file) == nameOf(SpeechModelChoice::accurate)) == (choice == SpeechModelChoice::accurate);
}

std::string VoiceServices::nameOf(const Path& file) {
    return file.stem().string();
}

std::string VoiceServices::nameOf(SpeechModelChoice choice) {
    return choice == SpeechModelChoice::accurate ? "whisper-small" : "whisper-base";
}

VoiceServices::VoiceServices(const SettingsStore& settings)
    : chosenModel_(observe([&settings] { return settings.speechModel.get(); },
                           [](SpeechModelChoice choice) {
                               LocalVoiceCapture::setDefaultModels(VoiceServices::speechModels(choice));
                           })) {}

} // namespace Harnwick
