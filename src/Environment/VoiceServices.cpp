#include "Environment/VoiceServices.h"

#include "Core/Persistence/AppDirectories.h"
#include "Features/Voice/LocalVoiceCapture.h"
#include "Platform/Storage/Directories.h"

namespace Harnwick {

namespace {

/// The user's own speech model comes first, then the one installed with the program.
std::vector<Path> speechModels() {
    const auto models = AppDirectories::models();
    return {models / "whisper-base.bin", models / "whisper-tiny.bin", Directories::resources() / "whisper-base.bin"};
}

} // namespace

VoiceServices::VoiceServices() {
    LocalVoiceCapture::setDefaultModels(speechModels());
}

} // namespace Harnwick
