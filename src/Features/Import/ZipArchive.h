#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// The members of a ZIP archive, read from its central directory: stored and DEFLATE members, no ZIP64, no
/// encryption, no check sums. Sizes are the central directory's. Failures are `HarnwickError::fileUnsupported`.
namespace Harnwick::ZipArchive {

inline constexpr std::uint64_t maximumEntrySize = 300'000'000;

struct Entry {
    /// UTF-8, with malformed sequences replaced.
    std::string name;
    std::uint16_t method = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t localHeaderOffset = 0;
    bool encrypted = false;

    bool operator==(const Entry&) const = default;
};

/// In the order of the directory; fails as a damaged archive.
std::vector<Entry> entries(std::string_view archive);
/// The member's bytes; fails with its name. A DEFLATE stream must give exactly the declared size.
std::string extract(const Entry& entry, std::string_view archive);

} // namespace Harnwick::ZipArchive
