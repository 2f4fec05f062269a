#include "Platform/Storage/Files.h"

#include "Platform/Base/Random.h"
#include "Platform/Base/ScopeExit.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <glib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace Harnwick::Files {
namespace {

namespace fs = std::filesystem;

void check(const std::error_code& error) {
    if (error)
        throw FileError(error.value());
}

fs::file_type typeOf(const Path& path) {
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type();
}

} // namespace

std::string read(const Path& path) {
    File file(path, File::Mode::read);
    auto bytes = file.read(file.size());
    // The kernel's own files do not tell their size.
    for (std::string more; !(more = file.read(4096)).empty();)
        bytes += more;
    return bytes;
}

std::optional<std::string> tryRead(const Path& path) {
    try {
        return read(path);
    } catch (const FileError&) {
        return std::nullopt;
    }
}

Mapping::Mapping(Mapping&& other) noexcept
    : address_(std::exchange(other.address_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Mapping& Mapping::operator=(Mapping other) noexcept {
    std::swap(address_, other.address_);
    std::swap(size_, other.size_);
    return *this;
}

Mapping::~Mapping() {
    if (address_)
        munmap(address_, size_);
}

std::optional<Mapping> tryMap(const Path& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    const ScopeExit closing([&] { close(descriptor); });
    struct stat status{};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    const auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0)
        return Mapping(nullptr, 0);
    void* address = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (address == MAP_FAILED)
        return std::nullopt;
    return Mapping(address, size);
}

void write(const Path& path, std::string_view bytes) {
    const auto temporary = path.parent_path() / fmt::format(".{:016x}.tmp", Random::number());
    ScopeExit discard([&] { unlink(temporary.c_str()); });
    File file(temporary, File::Mode::truncate);
    file.write(bytes);
    file.sync();
    move(temporary, path);
    discard.dismiss();
}

void move(const Path& from, const Path& to) {
    if (rename(from.c_str(), to.c_str()) != 0)
        throw FileError(errno);
}

void syncDirectory(const Path& directory) {
    const int descriptor = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        throw FileError(errno);
    const int result = fsync(descriptor);
    const int error = errno;
    close(descriptor);
    if (result != 0)
        throw FileError(error);
}

void remove(const Path& path) {
    std::error_code error;
    fs::remove_all(path, error);
    check(error);
}

void createDirectory(const Path& path) {
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0)
        throw FileError(errno);
}

void createPrivateDirectory(const Path& path) {
    createDirectory(path);
    if (typeOf(path) != fs::file_type::directory)
        return;
    std::error_code error;
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
    check(error);
}

void protect(const Path& path) {
    const auto type = typeOf(path);
    if (type != fs::file_type::directory && type != fs::file_type::regular)
        return;
    std::error_code error;
    fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, error);
    check(error);
    for (const auto& entry : list(path))
        protect(entry);
}

void excludeFromBackup(const Path& directory) {
    if (const auto tag = directory / "CACHEDIR.TAG"; !Files::exists(tag))
        write(tag, "Signature: 8a477f597d28d172789f06886806bc55\n");
}

bool exists(const Path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

bool canChangeFolder(const Path& directory) {
    return ::access(directory.c_str(), W_OK | X_OK) == 0;
}

std::vector<Path> list(const Path& directory) {
    std::vector<Path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error))
        entries.push_back(entry->path());
    std::ranges::sort(entries);
    return entries;
}

std::uint64_t size(const Path& path) {
    std::uint64_t total = 0;
    if (typeOf(path) == fs::file_type::directory) {
        for (const auto& entry : list(path))
            total += Files::size(entry);
        return total;
    }
    std::error_code error;
    total = fs::file_size(path, error);
    return error ? 0 : total;
}

std::optional<std::uint64_t> availableSpace(const Path& path) {
    std::error_code error;
    const auto space = fs::space(path, error);
    return error ? std::nullopt : std::optional(space.available);
}

bool isWithin(const Path& path, const Path& directory) {
    std::error_code pathError;
    std::error_code directoryError;
    const auto relative =
        fs::weakly_canonical(path, pathError).lexically_relative(fs::weakly_canonical(directory, directoryError));
    return !pathError && !directoryError && !relative.empty() && *relative.begin() != "..";
}

} // namespace Harnwick::Files
