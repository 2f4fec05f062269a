#include "Features/AIModels/ModelFileInstaller.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Inference/GGUFFile.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"

namespace Harnwick::ModelFileInstaller {
namespace {

std::string digestOf(File& file, const std::stop_token& stop) {
    SHA256 hash;
    for (std::string piece; !(piece = file.read(1 << 20)).empty();) {
        if (stop.stop_requested())
            throw HarnwickError::cancelled();
        hash.update(piece);
    }
    return hash.finishAsHex();
}

} // namespace

void install(const Path& staged, const Path& destination, std::int64_t expectedBytes,
             const std::optional<std::string>& sha256, const std::stop_token& stop) {
    if (!GGUFFile::isComplete(staged, expectedBytes))
        throw HarnwickError::unusableFile("The downloaded model is incomplete. Your existing model was kept.");
    File file(staged, File::Mode::read);
    if (sha256 && digestOf(file, stop) != Text::lowercasedASCII(*sha256)) {
        throw HarnwickError::unusableFile(
            "The model failed its integrity check. Your existing model was kept. Please retry the download.");
    }
    file.sync();
    Files::move(staged, destination);
}

} // namespace Harnwick::ModelFileInstaller
