#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Storage/File.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace Harnwick::BrowserDataImport {

namespace {

constexpr std::size_t chunkBytes = 1 << 20;

[[noreturn]] void tooLarge() {
    throw HarnwickError::unusableFile(tooLargeFile);
}

/// A named pipe that sends nothing for this long is given up.
constexpr int quietestPipeMilliseconds = 5'000;

/// Waits until the pipe has something to read or its writer has gone, for as long as the read is wanted.
void waitForPipe(int descriptor, const std::string& name, const std::stop_token& stop) {
    constexpr int pollMilliseconds = 100;
    for (int waited = 0; waited < quietestPipeMilliseconds; waited += pollMilliseconds) {
        if (stop.stop_requested())
            throw HarnwickError::cancelled();
        pollfd entry{.fd = descriptor, .events = POLLIN, .revents = 0};
        const int ready = ::poll(&entry, 1, pollMilliseconds);
        if (ready > 0)
            return;
        if (ready < 0 && errno != EINTR)
            throw FileError(errno);
    }
    throw HarnwickError::unusableFile(
        fmt::format("Nothing came through the named pipe {} for {} seconds, so the import stopped waiting for it.",
                    name, quietestPipeMilliseconds / 1'000));
}

} // namespace

std::string readFile(const std::filesystem::path& path, const std::stop_token& stop) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer that may never come.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw FileError(errno);
    const ScopeExit close([descriptor] { ::close(descriptor); });

    struct stat status{};
    if (::fstat(descriptor, &status) < 0)
        throw FileError(errno);
    if (S_ISDIR(status.st_mode))
        throw FileError(EISDIR);
    // A named pipe is read for as long as its writer keeps sending, and no longer than `quietestPipeMilliseconds` in
    // silence.
    const bool isPipe = S_ISFIFO(status.st_mode);
    if (const int flags = ::fcntl(descriptor, F_GETFL);
        !isPipe && (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0))
        throw FileError(errno);
    const auto name = path.filename().string();
    // Only a regular file's size means anything; a pipe or a device reports 0, or whatever it likes.
    const bool isRegular = S_ISREG(status.st_mode);
    if (isRegular && static_cast<std::uint64_t>(status.st_size) > maximumFileBytes)
        tooLarge();

    std::string data;
    if (isRegular)
        data.reserve(static_cast<std::size_t>(status.st_size) + 1);
    for (;;) {
        if (stop.stop_requested())
            throw HarnwickError::cancelled();
        const auto room = maximumFileBytes + 1 - data.size();
        const auto size = data.size();
        // Within what is reserved for a regular file, so that its last read, which finds the end, moves nothing.
        const auto reserved = data.capacity() - size;
        const auto wanted = std::min({room, chunkBytes, isRegular && reserved > 0 ? reserved : chunkBytes});
        data.resize(size + wanted);
        const auto got = ::read(descriptor, data.data() + size, wanted);
        if (got < 0) {
            data.resize(size);
            if (errno == EINTR)
                continue;
            if (isPipe && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                waitForPipe(descriptor, name, stop);
                continue;
            }
            throw FileError(errno);
        }
        data.resize(size + static_cast<std::size_t>(got));
        if (data.size() > maximumFileBytes)
            tooLarge();
        if (got == 0 && isPipe && data.empty()) {
            throw HarnwickError::unusableFile(fmt::format(
                "{} is a named pipe, and no program wrote into it, so nothing can be imported from it.", name));
        }
        if (got == 0)
            return data;
    }
}

} // namespace Harnwick::BrowserDataImport
