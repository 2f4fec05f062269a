#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace Harnwick {

using Path = std::filesystem::path;

/// Its text is the system's sentence, such as "No space left on device", and names no path.
class FileError : public std::runtime_error {
public:
    explicit FileError(int code);

    /// The `errno` value.
    int code() const { return code_; }

private:
    int code_;
};

/// An open file, for data that is too large to hold at once. Failures throw `FileError`.
class File {
public:
    /// `create` makes a new file, and fails with EEXIST where anything stands already.
    enum class Mode { read, truncate, append, create };

    /// A new file is readable by its owner only. For writing, a symbolic link is not followed.
    File(const Path&, Mode);
    File(File&&) noexcept;
    File& operator=(File) noexcept;
    ~File();

    /// Up to `limit` bytes; empty at the end.
    std::string read(std::size_t limit);
    void write(std::string_view bytes);
    void truncate(std::uint64_t size);
    /// Returns when the disk has the data.
    void sync();
    std::uint64_t size() const;
    /// Takes an advisory lock that ends with this object; false when another holds it.
    bool tryLock();

private:
    int descriptor_;
};

} // namespace Harnwick
