#include "Platform/URL/Host.h"

#include "Platform/Base/Handle.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Query.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <charconv>

namespace Harnwick {
namespace {

bool isForbiddenInDomain(unsigned char byte) {
    return byte <= ' ' || byte == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(byte) != std::string_view::npos;
}

std::optional<std::string> toPunycode(const std::string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    static const Handle<UIDNA, uidna_close> idna(
        uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII, &status));
    constexpr auto tolerated = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                               UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    std::array<char, 2048> buffer;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto length = uidna_nameToASCII_UTF8(idna.get(), domain.data(), static_cast<int32_t>(domain.size()),
                                               buffer.data(), buffer.size(), &info, &status);
    if (U_FAILURE(status) || (info.errors & ~tolerated) != 0)
        return std::nullopt;
    return std::string(buffer.data(), length);
}

/// One part of an IPv4 address: decimal, octal after "0" or hexadecimal after "0x".
std::optional<std::uint32_t> ipv4Number(std::string_view part) {
    if (part == "0x")
        return 0;
    const int base = part.starts_with("0x") ? 16 : part.starts_with('0') ? 8 : 10;
    part = Text::withoutPrefix(part, "0x");
    std::uint32_t number = 0;
    const auto [end, error] = std::from_chars(part.begin(), part.end(), number, base);
    return error == std::errc() && end == part.end() ? std::optional(number) : std::nullopt;
}

bool endsInNumber(std::string_view domain) {
    const auto last = domain.substr(domain.rfind('.') + 1);
    if (last.starts_with("0x"))
        return last.find_first_not_of("0123456789abcdef", 2) == std::string_view::npos;
    return !last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos;
}

/// The last part fills all the bytes that the others leave: "127.1" is 127.0.0.1.
std::optional<std::string> canonicalIPv4(std::string_view domain) {
    const auto parts = Text::split(domain, ".");
    if (parts.size() > 4)
        return std::nullopt;
    std::uint64_t address = 0;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const auto bits = index + 1 == parts.size() ? 8 * (4 - index) : 8;
        const auto number = ipv4Number(parts[index]);
        if (!number || std::uint64_t{*number} >> bits != 0)
            return std::nullopt;
        address = address << bits | *number;
    }
    return fmt::format("{}.{}.{}.{}", address >> 24, address >> 16 & 255, address >> 8 & 255, address & 255);
}

std::optional<std::string> canonicalIPv6(std::string_view text) {
    const auto address = Text::contains(text, ":") ? IPAddress::parse(text) : std::nullopt;
    if (!address)
        return std::nullopt;
    const auto& bytes = address->bytes();
    // inet_ntop ends a mapped address in dotted decimals, which the engine never does.
    if (address->isV4())
        return fmt::format("::ffff:{:x}:{:x}", bytes[12] << 8 | bytes[13], bytes[14] << 8 | bytes[15]);
    std::array<char, INET6_ADDRSTRLEN> buffer;
    return inet_ntop(AF_INET6, bytes.data(), buffer.data(), buffer.size());
}

} // namespace

std::optional<std::string> Host::canonical(std::string_view written) {
    if (written.starts_with('[') && written.ends_with(']'))
        return canonicalIPv6(written.substr(1, written.size() - 2));
    const auto decoded = Percent::decodeBytes(written);
    auto domain = Text::isASCII(decoded) ? Text::lowercasedASCII(decoded) : toPunycode(decoded);
    if (!domain || domain->empty() || std::ranges::any_of(*domain, isForbiddenInDomain))
        return std::nullopt;
    if (const auto undotted = Text::withoutSuffix(*domain, "."); endsInNumber(undotted))
        return canonicalIPv4(undotted);
    return domain;
}

bool Host::isWithin(std::string_view host, std::string_view domain) {
    return host == domain || (host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

std::string_view Host::withoutWWW(std::string_view host) {
    return Text::withoutPrefix(host, "www.");
}

std::optional<IPAddress> IPAddress::parse(std::string_view view) {
    const std::string text(view);
    IPAddress address;
    if (inet_pton(AF_INET, text.c_str(), &address.bytes_[12]) == 1)
        address.bytes_[10] = address.bytes_[11] = 0xFF;
    else if (inet_pton(AF_INET6, text.c_str(), address.bytes_.data()) != 1)
        return std::nullopt;
    return address;
}

bool IPAddress::isV4() const {
    constexpr std::array<std::uint8_t, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    return std::equal(mapped.begin(), mapped.end(), bytes_.begin());
}

bool IPAddress::isLoopback() const {
    return isV4() ? bytes_[12] == 127 : std::ranges::equal(bytes_, in6addr_loopback.s6_addr);
}

bool IPAddress::isPublic() const {
    if (!isV4())
        return (bytes_[0] & 0xE0) == 0x20;
    const int first = bytes_[12];
    const int second = bytes_[13];
    const bool isPrivate = first == 10 || (first == 172 && second >> 4 == 1) || (first == 192 && second == 168);
    const bool isLinkOrCarrier = (first == 169 && second == 254) || (first == 100 && second >> 6 == 1);
    const bool isForTesting =
        (first == 192 && second == 0 && (bytes_[14] == 0 || bytes_[14] == 2)) || (first == 198 && second >> 1 == 9);
    return !(isPrivate || isLinkOrCarrier || isForTesting || first == 0 || first == 127 || first >= 224);
}

} // namespace Harnwick
