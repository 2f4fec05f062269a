#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Harnwick::Testing {

/// Writes small ZIP archives the ways that desktops do, and a few ways that they do not.
struct ZipMember {
    std::string name;
    std::string content;
    bool deflate = true;
    /// Zero sizes in the local header and a data descriptor after the data, as streaming writers do.
    bool dataDescriptor = false;
    bool encrypted = false;
    /// What the directory claims, when it differs from the truth.
    std::optional<std::uint32_t> declaredSize;
};

inline std::string rawDeflate(std::string_view data) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string output(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(output.data());
    stream.avail_out = static_cast<uInt>(output.size());
    deflate(&stream, Z_FINISH);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

class ZipWriter {
public:
    /// Adds a member and returns the offset of its local header.
    std::uint32_t add(const ZipMember& member) {
        const auto offset = static_cast<std::uint32_t>(data_.size());
        const auto stored = member.deflate ? rawDeflate(member.content) : member.content;
        const auto size = member.declaredSize.value_or(static_cast<std::uint32_t>(member.content.size()));
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(member.content.data()), static_cast<uInt>(member.content.size())));
        const std::uint16_t flags = (member.encrypted ? 1 : 0) | (member.dataDescriptor ? 8 : 0);
        const std::uint16_t method = member.deflate ? 8 : 0;

        put32(data_, 0x04034b50);
        put16(data_, 20);
        put16(data_, flags);
        put16(data_, method);
        put32(data_, 0);
        put32(data_, member.dataDescriptor ? 0 : crc);
        put32(data_, member.dataDescriptor ? 0 : static_cast<std::uint32_t>(stored.size()));
        put32(data_, member.dataDescriptor ? 0 : size);
        put16(data_, static_cast<std::uint16_t>(member.name.size()));
        put16(data_, 0);
        data_ += member.name;
        data_ += stored;
        if (member.dataDescriptor) {
            put32(data_, 0x08074b50);
            put32(data_, crc);
            put32(data_, static_cast<std::uint32_t>(stored.size()));
            put32(data_, size);
        }
        record(member.name, flags, method, crc, static_cast<std::uint32_t>(stored.size()), size, offset);
        return offset;
    }

    /// One more directory record for a member already written.
    void record(std::string_view name, std::uint16_t flags, std::uint16_t method, std::uint32_t crc,
                std::uint32_t compressed, std::uint32_t size, std::uint32_t offset) {
        put32(directory_, 0x02014b50);
        put16(directory_, 20);
        put16(directory_, 20);
        put16(directory_, flags);
        put16(directory_, method);
        put32(directory_, 0);
        put32(directory_, crc);
        put32(directory_, compressed);
        put32(directory_, size);
        put16(directory_, static_cast<std::uint16_t>(name.size()));
        put16(directory_, 0);
        put16(directory_, 0);
        put16(directory_, 0);
        put16(directory_, 0);
        put32(directory_, 0);
        put32(directory_, offset);
        directory_ += name;
        ++count_;
    }

    std::string finish(std::string_view comment = {}) const {
        auto archive = data_ + directory_;
        put32(archive, 0x06054b50);
        put16(archive, 0);
        put16(archive, 0);
        put16(archive, static_cast<std::uint16_t>(count_));
        put16(archive, static_cast<std::uint16_t>(count_));
        put32(archive, static_cast<std::uint32_t>(directory_.size()));
        put32(archive, static_cast<std::uint32_t>(data_.size()));
        put16(archive, static_cast<std::uint16_t>(comment.size()));
        archive += comment;
        return archive;
    }

private:
    static void put16(std::string& out, std::uint16_t value) {
        out += static_cast<char>(value & 0xff);
        out += static_cast<char>(value >> 8);
    }
    static void put32(std::string& out, std::uint32_t value) {
        put16(out, static_cast<std::uint16_t>(value & 0xffff));
        put16(out, static_cast<std::uint16_t>(value >> 16));
    }

    std::string data_;
    std::string directory_;
    std::size_t count_ = 0;
};

inline std::string zip(const std::vector<ZipMember>& members, std::string_view comment = {}) {
    ZipWriter writer;
    for (const auto& member : members)
        writer.add(member);
    return writer.finish(comment);
}

} // namespace Harnwick::Testing
