#pragma once

#include "Platform/Storage/File.h"

#include <span>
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
/// One sync file, open to be read in pieces. It must be a regular file of at most 20,000,000 bytes.
class File {
public:
    File(const Path& folder, std::string name);
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    /// Its size when it was opened.
    std::size_t size() const { return size_; }
    /// Fills the span with the next bytes and returns how many, 0 at the end. Throws once more than 20,000,000 bytes
    /// have come, since another program may still be writing the file.
    std::size_t read(std::span<char> into);

private:
    std::string name_;
    int descriptor_ = -1;
    std::size_t size_ = 0;
    std::size_t readSoFar_ = 0;
};

/// Replaces the file in one step, through a hidden file beside it, and makes the change durable.
void write(const Path& folder, const std::string& name, std::string_view bytes);

} // namespace Harnwick::SyncFolder
