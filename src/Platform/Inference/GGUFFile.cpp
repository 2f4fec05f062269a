#include "Platform/Inference/GGUFFile.h"

namespace Harnwick::GGUFFile {

bool isValid(const Path& file) {
    try {
        return File(file, File::Mode::read).read(magic.size()) == magic;
    } catch (const FileError&) {
        return false;
    }
}

std::int64_t fileSize(const Path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

bool hasCompleteSize(std::int64_t size, std::optional<std::int64_t> expectedBytes) {
    return size >= minimumCompleteBytes && (expectedBytes <= minimumCompleteBytes || size == expectedBytes);
}

bool isComplete(const Path& file, std::optional<std::int64_t> expectedBytes) {
    return hasCompleteSize(fileSize(file), expectedBytes) && isValid(file);
}

} // namespace Harnwick::GGUFFile
