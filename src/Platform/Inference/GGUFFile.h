#pragma once

#include "Platform/Storage/File.h"

#include <optional>

/// Cheap checks of a model file, which read no more than its first four bytes.
namespace Harnwick::GGUFFile {

inline constexpr std::string_view magic = "GGUF";
inline constexpr std::int64_t minimumCompleteBytes = 1'048'576;

bool isValid(const Path&);
/// 0 for anything but a readable file.
std::int64_t fileSize(const Path&);
/// An expected size that is not above the minimum is not enforced.
bool hasCompleteSize(std::int64_t size, std::optional<std::int64_t> expectedBytes = std::nullopt);
/// The size, and then the first bytes. The same rule for the size.
bool isComplete(const Path&, std::optional<std::int64_t> expectedBytes = std::nullopt);

} // namespace Harnwick::GGUFFile
