#include "Features/Import/ZipArchive.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Text/Text.h"

#include <zlib.h>

#include <array>
#include <limits>

namespace Harnwick::ZipArchive {

namespace {

constexpr std::string_view endSignature("PK\x05\x06", 4);
constexpr std::string_view directorySignature("PK\x01\x02", 4);
constexpr std::string_view localSignature("PK\x03\x04", 4);
constexpr std::uint64_t endRecordSize = 22;
constexpr std::uint64_t directoryRecordSize = 46;
constexpr std::uint64_t localHeaderSize = 30;
constexpr std::uint64_t longestComment = 65'535;

/// A little-endian field; 0 where it would reach past the data.
template <std::size_t width>
std::uint64_t field(std::string_view data, std::uint64_t offset) {
    if (offset > data.size() || data.size() - offset < width)
        return 0;
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < width; ++index)
        value |= std::uint64_t{static_cast<std::uint8_t>(data[offset + index])} << (8 * index);
    return value;
}

bool hasAt(std::string_view data, std::uint64_t offset, std::string_view signature) {
    return offset <= data.size() && data.substr(offset).starts_with(signature);
}

[[noreturn]] void damaged() {
    throw HarnwickError::unusableFile(
        "Damaged ZIP archive: the list of the files it holds can’t be read, so nothing can be imported from it.");
}

/// Raw DEFLATE into exactly `size` bytes; none when the stream gives more or fewer.
std::optional<std::string> inflateExactly(std::string_view compressed, std::uint64_t size) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    const ScopeExit end([&] { inflateEnd(&stream); });

    std::string output(size, '\0');
    auto* next = reinterpret_cast<Bytef*>(output.data());
    std::uint64_t produced = 0;
    for (std::string_view input = compressed;;) {
        // zlib counts in 32 bits; a large member goes through in slices.
        const auto inSlice = std::min<std::uint64_t>(input.size(), std::numeric_limits<uInt>::max());
        const auto outSlice = std::min<std::uint64_t>(size - produced, std::numeric_limits<uInt>::max());
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(inSlice);
        stream.next_out = next + produced;
        stream.avail_out = static_cast<uInt>(outSlice);
        const int status = inflate(&stream, Z_NO_FLUSH);
        input.remove_prefix(inSlice - stream.avail_in);
        produced += outSlice - stream.avail_out;
        if (status == Z_STREAM_END)
            return produced == size ? std::optional(std::move(output)) : std::nullopt;
        if (status != Z_OK)
            return std::nullopt;
        if (produced == size) {
            // Full: the stream must end here, without one more byte.
            std::array<Bytef, 1> spare{};
            stream.next_out = spare.data();
            stream.avail_out = spare.size();
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
            stream.avail_in =
                static_cast<uInt>(std::min<std::uint64_t>(input.size(), std::numeric_limits<uInt>::max()));
            const int last = inflate(&stream, Z_FINISH);
            return last == Z_STREAM_END && stream.avail_out == spare.size() ? std::optional(std::move(output))
                                                                            : std::nullopt;
        }
        if (input.empty() && stream.avail_in == 0 && status == Z_OK && stream.avail_out != 0)
            return std::nullopt;
    }
}

} // namespace

std::vector<Entry> entries(std::string_view archive) {
    const std::uint64_t length = archive.size();
    if (length < endRecordSize)
        damaged();

    std::optional<std::uint64_t> end;
    const std::uint64_t last = length - endRecordSize;
    const std::uint64_t first = last > longestComment ? last - longestComment : 0;
    for (std::uint64_t offset = last + 1; offset-- > first;) {
        if (hasAt(archive, offset, endSignature)) {
            end = offset;
            break;
        }
    }
    if (!end)
        damaged();

    const auto count = field<2>(archive, *end + 10);
    std::uint64_t offset = field<4>(archive, *end + 16);
    std::vector<Entry> result;
    for (std::uint64_t index = 0; index < count; ++index) {
        if (!hasAt(archive, offset, directorySignature))
            damaged();
        const auto nameLength = field<2>(archive, offset + 28);
        if (offset + directoryRecordSize + nameLength > length)
            damaged();
        result.push_back({
            .name = Text::repaired(archive.substr(offset + directoryRecordSize, nameLength)),
            .method = static_cast<std::uint16_t>(field<2>(archive, offset + 10)),
            .compressedSize = field<4>(archive, offset + 20),
            .uncompressedSize = field<4>(archive, offset + 24),
            .localHeaderOffset = field<4>(archive, offset + 42),
            .encrypted = (field<2>(archive, offset + 8) & 1) != 0,
        });
        offset += directoryRecordSize + nameLength + field<2>(archive, offset + 30) + field<2>(archive, offset + 32);
    }
    return result;
}

std::string extract(const Entry& entry, std::string_view archive) {
    const auto fail = [&] { return HarnwickError::fileUnsupported(entry.name); };
    if (entry.encrypted || entry.uncompressedSize > maximumEntrySize)
        throw fail();
    const auto header = entry.localHeaderOffset;
    if (!hasAt(archive, header, localSignature))
        throw fail();
    const auto start = header + localHeaderSize + field<2>(archive, header + 26) + field<2>(archive, header + 28);
    if (start > archive.size() || archive.size() - start < entry.compressedSize)
        throw fail();
    const auto data = archive.substr(start, entry.compressedSize);

    switch (entry.method) {
    case 0: return std::string(data);
    case 8: {
        if (entry.uncompressedSize == 0 || entry.compressedSize == 0)
            return {};
        auto inflated = inflateExactly(data, entry.uncompressedSize);
        if (!inflated)
            throw fail();
        return std::move(*inflated);
    }
    default: throw fail();
    }
}

} // namespace Harnwick::ZipArchive
