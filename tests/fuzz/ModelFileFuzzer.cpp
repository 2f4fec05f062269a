#include "Core/Utilities/HarnwickError.h"
#include "Features/AIModels/ModelFileInstaller.h"
#include "Platform/Inference/GGUFFile.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"
#include "Require.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

using namespace Harnwick;

namespace {

const std::filesystem::path& folder() {
    static const auto path = [] {
        auto folder = std::filesystem::temp_directory_path() / ("harnwick-model-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        return folder;
    }();
    return path;
}

} // namespace

/// A downloaded model, of which the input is the head: the first byte says how long the whole file is, what size the
/// catalog gives and which digest. Only a file that starts with the magic, is complete and has its digest takes the
/// place of the installed model; any other leaves it as it was, and says why.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto choice = data[0];
    const std::string_view head(reinterpret_cast<const char*>(data) + 1, size - 1);
    constexpr std::int64_t minimum = GGUFFile::minimumCompleteBytes;
    const std::int64_t lengths[] = {0, minimum - 1, minimum, minimum + 4099};
    const auto length = std::max(static_cast<std::int64_t>(head.size()), lengths[choice % 4]);
    const std::int64_t expectations[] = {0, length, length + 1, minimum};
    const auto expected = expectations[choice / 4 % 4];

    const auto staged = folder() / "model.gguf.download";
    const auto destination = folder() / "model.gguf";
    Files::write(destination, "the model that was installed");
    Files::write(staged, head);
    std::filesystem::resize_file(staged, static_cast<std::uintmax_t>(length));
    const auto content = Files::read(staged);
    const auto digest = SHA256::hex(content);
    auto uppercased = digest;
    std::ranges::transform(uppercased, uppercased.begin(), [](char letter) { return std::toupper(letter); });
    const std::optional<std::string> digests[] = {std::nullopt, digest, uppercased, SHA256::hex(content + "x")};
    const auto& sha256 = digests[choice / 16 % 4];

    const bool isValid = head.starts_with(GGUFFile::magic);
    require(GGUFFile::isValid(staged) == isValid);
    require(GGUFFile::fileSize(staged) == length);
    const bool isComplete = isValid && length >= minimum && (expected <= minimum || length == expected);
    require(GGUFFile::isComplete(staged, expected) == isComplete);
    const bool isIntact = !sha256 || choice / 16 % 4 < 3;
    try {
        ModelFileInstaller::install(staged, destination, expected, sha256);
    } catch (const HarnwickError& error) {
        require(error.kind() == HarnwickError::Kind::fileUnsupported && !(isComplete && isIntact));
        require(Text::contains(error.what(), isComplete ? "integrity check" : "incomplete"));
        require(Files::read(destination) == "the model that was installed");
        return 0;
    }
    require(isComplete && isIntact);
    require(!std::filesystem::exists(staged) && Files::read(destination) == content);
    return 0;
}
