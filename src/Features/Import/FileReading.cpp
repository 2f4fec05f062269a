#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Storage/File.h"

#include <fcntl.h>
#include <fmt/format.h>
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

} // namespace

std::string readFile(const std::filesystem::path& path, const std::stop_token& stop) {
    // Without O_NONBLOCK, opening a pipe would wait for a writer that may never come.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        throw FileError(errno);
    const ScopeExit close([descriptor] { ::close(descriptor); });
    if (const int flags = ::fcntl(descriptor, F_GETFL);
        flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0)
        throw FileError(errno);

    struct stat status{};
    if (::fstat(descriptor, &status) < 0)
        throw FileError(errno);
    if (S_ISDIR(status.st_mode))
        throw FileError(EISDIR);
    // What another program writes into a named pipe as it likes is no file that a browser exported, and reading it
    // could wait for ever.
    if (S_ISFIFO(status.st_mode)) {
        throw HarnwickError::unusableFile(fmt::format(
            "{} is a named pipe, not a file, so nothing can be imported from it. Choose the file that the browser "
            "exported.",
            path.filename().string()));
    }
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
            throw FileError(errno);
        }
        data.resize(size + static_cast<std::size_t>(got));
        if (data.size() > maximumFileBytes)
            tooLarge();
        if (got == 0)
            return data;
    }
}

} // namespace Harnwick::BrowserDataImport
