#pragma once

#include "Platform/Storage/File.h"

#include <optional>
#include <vector>

/// Whole files and folders. What these make is private to the user. Failures throw `FileError`.
namespace Harnwick::Files {

std::string read(const Path&);
/// None when the file is missing or cannot be read.
std::optional<std::string> tryRead(const Path&);

/// A file's bytes as the system maps them, for a large file that is read once and let go: they take no room of the
/// program's own. The file must not change in place while it is mapped; `write` and `move` put a new one beside it.
class Mapping {
public:
    Mapping(Mapping&&) noexcept;
    Mapping& operator=(Mapping) noexcept;
    ~Mapping();

    std::string_view bytes() const { return {static_cast<const char*>(address_), size_}; }

private:
    friend std::optional<Mapping> tryMap(const Path&);
    Mapping(void* address, std::size_t size) : address_(address), size_(size) {}

    void* address_ = nullptr;
    std::size_t size_ = 0;
};

/// None when the file is missing, is no regular file or cannot be read.
std::optional<Mapping> tryMap(const Path&);

/// Replaces the file in one step, so that a crash or a full disk leaves the old one whole.
void write(const Path&, std::string_view bytes);
/// Replaces `to` in one step; both must be on one file system.
void move(const Path& from, const Path& to);
/// Has the system put the folder's own entries on disk, so that a file made, renamed or removed in it is there after
/// a power cut too.
void syncDirectory(const Path& directory);
/// Removes a file, or a folder with all in it. A missing one is no failure.
void remove(const Path&);

/// Makes the folder and its missing parents; those that exist stay as they are.
void createDirectory(const Path&);
/// Makes the folder if it is missing, and closes the folder itself to other users: what it holds is out of their
/// reach then. A symbolic link is left as the user made it.
void createPrivateDirectory(const Path&);
/// Closes a folder of ours, and all in it, to other users, without following symbolic links.
void protect(const Path&);
/// Marks a folder with the tag that backup programs honour.
void excludeFromBackup(const Path& directory);

bool exists(const Path&);
/// Whether this process may make, rename and remove files in the folder: not on a disk mounted read-only, nor in a
/// folder closed to this user.
bool canChangeFolder(const Path& directory);
/// The entries of a folder, sorted; empty when it cannot be read.
std::vector<Path> list(const Path& directory);
/// The bytes of a file or of all files in a folder; 0 when it is missing.
std::uint64_t size(const Path&);
/// What the file system that holds the path can still take.
std::optional<std::uint64_t> availableSpace(const Path&);
/// Whether `path` is `directory` or lies in it, once symbolic links are resolved.
bool isWithin(const Path& path, const Path& directory);

} // namespace Harnwick::Files
