#pragma once

#include "Platform/Storage/File.h"

#include <stdexcept>
#include <vector>

/// The files of the sync folder, which other programs share: every entry is checked on its open descriptor, and a
/// link, a pipe or a device is refused rather than followed or waited on. Failures throw a sentence.
namespace Harnwick::SyncFolder {

inline constexpr std::size_t maximumFiles = 64;
inline constexpr std::size_t maximumFileSize = 20'000'000;

/// This device's sync file couldn't be written, for the reason of `code`; the previous one stays whole.
class WriteError : public std::runtime_error {
public:
    explicit WriteError(int code);

    /// The `errno` value, such as ENOSPC for a full disk or EROFS for a read-only folder.
    int code() const { return code_; }

private:
    int code_;
};

/// The names of the sync files, in the order of their bytes, which is the order of their code points. Throws before
/// anything is read when there are more than 64.
std::vector<std::string> syncFiles(const Path& folder);
/// All of one sync file, which must be a regular file of at most 20,000,000 bytes.
std::string read(const Path& folder, const std::string& name);
/// Replaces the file in one step, through a hidden file beside it, and makes the change durable.
void write(const Path& folder, const std::string& name, std::string_view bytes);

} // namespace Harnwick::SyncFolder
