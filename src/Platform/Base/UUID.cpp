#include "Platform/Base/UUID.h"

#include "Platform/Base/Random.h"

#include <pthread.h>

#include <algorithm>
#include <charconv>
#include <mutex>

namespace Harnwick {
namespace {

constexpr std::size_t textLength = 36;

constexpr bool hyphenPrecedes(std::size_t byteIndex) {
    return byteIndex == 4 || byteIndex == 6 || byteIndex == 8 || byteIndex == 10;
}

/// An import makes identifiers by the hundred thousand: one call to the kernel fills a page of them. What is handed
/// out is wiped from the pool, and a forked child starts with an empty one, so no two processes share identifiers.
class IdentifierPool {
public:
    static IdentifierPool& forThisThread() {
        static std::once_flag registered;
        std::call_once(registered, [] { pthread_atfork(nullptr, nullptr, [] { forThisThread().used_ = size; }); });
        thread_local IdentifierPool pool;
        return pool;
    }

    void take(std::span<std::uint8_t> out) {
        if (used_ + out.size() > size) {
            Random::fill(bytes_);
            used_ = 0;
        }
        const auto piece = std::span(bytes_).subspan(used_, out.size());
        std::ranges::copy(piece, out.begin());
        std::ranges::fill(piece, 0);
        used_ += out.size();
    }

private:
    static constexpr std::size_t size = 4096;
    std::array<std::uint8_t, size> bytes_{};
    std::size_t used_ = size;
};

} // namespace

UUID UUID::generate() {
    UUID id;
    IdentifierPool::forThisThread().take(id.bytes_);
    id.bytes_[6] = (id.bytes_[6] & 0x0F) | 0x40; // Version 4.
    id.bytes_[8] = (id.bytes_[8] & 0x3F) | 0x80; // The standard variant.
    return id;
}

std::optional<UUID> UUID::parse(std::string_view text) {
    if (text.size() != textLength)
        return std::nullopt;
    UUID id;
    const char* next = text.data();
    for (std::size_t index = 0; index < id.bytes_.size(); ++index, next += 2) {
        if (hyphenPrecedes(index) && *next++ != '-')
            return std::nullopt;
        if (std::from_chars(next, next + 2, id.bytes_[index], 16).ptr != next + 2)
            return std::nullopt;
    }
    return id;
}

std::string UUID::string() const {
    constexpr std::string_view digits = "0123456789ABCDEF";
    std::string text;
    text.reserve(textLength);
    for (std::size_t index = 0; index < bytes_.size(); ++index) {
        if (hyphenPrecedes(index))
            text += '-';
        text += digits[bytes_[index] >> 4];
        text += digits[bytes_[index] & 0x0F];
    }
    return text;
}

} // namespace Harnwick
