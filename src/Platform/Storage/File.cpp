#include "Platform/Storage/File.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace Harnwick {
namespace {

template <typename Call>
auto systemCall(Call call) {
    while (true) {
        if (const auto result = call(); result >= 0)
            return result;
        if (errno != EINTR)
            throw FileError(errno);
    }
}

int openFlags(File::Mode mode) {
    // Without O_NONBLOCK, opening a named pipe that someone put in a file's place would wait for ever.
    constexpr int common = O_CLOEXEC | O_NONBLOCK;
    if (mode == File::Mode::read)
        return common | O_RDONLY;
    if (mode == File::Mode::create)
        return common | O_WRONLY | O_CREAT | O_EXCL;
    return common | O_WRONLY | O_CREAT | O_NOFOLLOW | (mode == File::Mode::append ? O_APPEND : O_TRUNC);
}

} // namespace

FileError::FileError(int code) : std::runtime_error(g_strerror(code)), code_(code) {}

File::File(const Path& path, Mode mode)
    : descriptor_(systemCall([&] { return open(path.c_str(), openFlags(mode), 0600); })) {}

File::File(File&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}

File& File::operator=(File other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
}

File::~File() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::string File::read(std::size_t limit) {
    std::string bytes(limit, '\0');
    bytes.resize(systemCall([&] { return ::read(descriptor_, bytes.data(), limit); }));
    return bytes;
}

void File::write(std::string_view bytes) {
    while (!bytes.empty())
        bytes.remove_prefix(systemCall([&] { return ::write(descriptor_, bytes.data(), bytes.size()); }));
}

void File::truncate(std::uint64_t size) {
    systemCall([&] { return ftruncate(descriptor_, static_cast<off_t>(size)); });
}

void File::sync() {
    systemCall([&] { return fsync(descriptor_); });
}

std::uint64_t File::size() const {
    struct stat status{};
    systemCall([&] { return fstat(descriptor_, &status); });
    return status.st_size;
}

bool File::tryLock() {
    return flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
}

} // namespace Harnwick
