#include "Features/Sync/SyncFolder.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Sync/SyncLibrary.h"
#include "Platform/Base/Handle.h"
#include "Platform/Base/Random.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Text/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace Harnwick::SyncFolder {

WriteError::WriteError(int code)
    : std::runtime_error(
          fmt::format("This device’s sync file couldn’t be written: {}. The previous one, if any, stays whole.",
                      std::strerror(code))),
      code_(code) {}

namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (descriptor_ >= 0)
            close(descriptor_);
    }

    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }

private:
    int descriptor_;
};

std::runtime_error folderError(int code) {
    return std::runtime_error(fmt::format("The sync folder couldn’t be read: {}.", std::strerror(code)));
}

std::runtime_error fileError(const std::string& name, std::string_view reason) {
    return std::runtime_error(fmt::format("The sync file “{}” {}.", Text::repaired(name), reason));
}

WriteError writeError(int code) {
    return WriteError(code);
}

void writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw writeError(errno);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace

std::vector<std::string> syncFiles(const Path& folder) {
    const Handle<DIR, closedir> directory(opendir(folder.c_str()));
    if (!directory)
        throw folderError(errno);
    std::vector<std::string> names;
    errno = 0;
    while (const auto* entry = readdir(directory.get())) {
        if (SyncFileName::matches(entry->d_name))
            names.emplace_back(entry->d_name);
        errno = 0;
    }
    if (errno != 0)
        throw folderError(errno);
    std::ranges::stable_sort(names);
    if (names.size() > maximumFiles)
        throw HarnwickError::unusableFile(fmt::format(
            "Too many sync files in this folder: it holds {}, and a sync reads at most {}. Remove the files "
            "of devices that no longer sync, then sync again.",
            Text::grouped(static_cast<std::int64_t>(names.size())), maximumFiles));
    return names;
}

File::File(const Path& folder, std::string name)
    : name_(std::move(name)),
      descriptor_(open((folder / name_).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {
    if (descriptor_ < 0) {
        if (errno == ELOOP)
            throw fileError(name_, "is a symbolic link, which sync doesn’t follow");
        throw fileError(name_, fmt::format("couldn’t be read: {}", std::strerror(errno)));
    }
    ScopeExit closeOnFailure([&] { close(descriptor_); });
    struct stat status{};
    if (fstat(descriptor_, &status) != 0)
        throw fileError(name_, fmt::format("couldn’t be read: {}", std::strerror(errno)));
    if (!S_ISREG(status.st_mode))
        throw fileError(name_, "is not a regular file");
    if (status.st_size > static_cast<off_t>(maximumFileSize))
        throw fileError(name_, "is larger than 20,000,000 bytes");
    size_ = static_cast<std::size_t>(status.st_size);
    closeOnFailure.dismiss();
}

File::~File() {
    close(descriptor_);
}

std::size_t File::read(std::span<char> into) {
    for (;;) {
        const auto count = ::read(descriptor_, into.data(), into.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw fileError(name_, fmt::format("couldn’t be read: {}", std::strerror(errno)));
        readSoFar_ += static_cast<std::size_t>(count);
        if (readSoFar_ > maximumFileSize)
            throw fileError(name_, "is larger than 20,000,000 bytes");
        return static_cast<std::size_t>(count);
    }
}

void write(const Path& folder, const std::string& name, std::string_view bytes) {
    if (bytes.size() > maximumFileSize) {
        throw std::runtime_error("This device’s library would make a sync file larger than 20,000,000 bytes, so none "
                                 "was written.");
    }
    const Descriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory)
        throw writeError(errno);
    // Hidden, so that no reader takes it for a sync file while it is written.
    const auto temporary = fmt::format(".{}.{:016x}.tmp", name, Random::number());
    const Descriptor file(
        openat(directory.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        throw writeError(errno);
    ScopeExit discard([&] { unlinkat(directory.get(), temporary.c_str(), 0); });
    writeAll(file.get(), bytes);
    if (fsync(file.get()) != 0)
        throw writeError(errno);
    if (renameat(directory.get(), temporary.c_str(), directory.get(), name.c_str()) != 0)
        throw writeError(errno);
    discard.dismiss();
    if (fsync(directory.get()) != 0)
        throw writeError(errno);
}

} // namespace Harnwick::SyncFolder
