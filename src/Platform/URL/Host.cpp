#include "Platform/URL/Host.h"

#include "Platform/Base/Handle.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Query.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <libpsl.h>
#include <unicode/uidna.h>
#include <unicode/uspoof.h>

#include <algorithm>
#include <charconv>

namespace Harnwick {
namespace {

bool isForbiddenInDomain(unsigned char byte) {
    return byte <= ' ' || byte == 0x7F || std::string_view("#%/:<>?@[\\]^|").find(byte) != std::string_view::npos;
}

const UIDNA* idna() {
    UErrorCode status = U_ZERO_ERROR;
    static const Handle<UIDNA, uidna_close> idna(uidna_openUTS46(
        UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
        &status));
    return idna.get();
}

constexpr auto toleratedIDNAErrors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                     UIDNA_ERROR_DOMAIN_NAME_TOO_LONG | UIDNA_ERROR_LEADING_HYPHEN |
                                     UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> toPunycode(const std::string& domain) {
    UErrorCode status = U_ZERO_ERROR;
    std::array<char, 2048> buffer;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto length = uidna_nameToASCII_UTF8(idna(), domain.data(), static_cast<int32_t>(domain.size()),
                                               buffer.data(), buffer.size(), &info, &status);
    if (U_FAILURE(status) || (info.errors & ~toleratedIDNAErrors) != 0)
        return std::nullopt;
    return std::string(buffer.data(), length);
}

std::optional<std::string> toUnicode(std::string_view domain) {
    UErrorCode status = U_ZERO_ERROR;
    std::array<char, 2048> buffer;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const auto length = uidna_nameToUnicodeUTF8(idna(), domain.data(), static_cast<int32_t>(domain.size()),
                                                buffer.data(), buffer.size(), &info, &status);
    if (U_FAILURE(status) || info.errors != 0)
        return std::nullopt;
    return std::string(buffer.data(), length);
}

/// Refuses a label that mixes scripts beyond what one language writes, holds characters that are not meant for names,
/// hides a mark or mixes kinds of digits.
const USpoofChecker* spoofChecker() {
    static const auto checker = [] {
        UErrorCode status = U_ZERO_ERROR;
        Handle<USpoofChecker, uspoof_close> checker(uspoof_open(&status));
        uspoof_setChecks(checker.get(),
                         USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS | USPOOF_CHAR_LIMIT |
                             USPOOF_HIDDEN_OVERLAY,
                         &status);
        uspoof_setRestrictionLevel(checker.get(), USPOOF_MODERATELY_RESTRICTIVE);
        uspoof_setAllowedChars(checker.get(), uspoof_getRecommendedSet(&status), &status);
        if (U_FAILURE(status))
            checker.reset();
        return checker;
    }();
    return checker.get();
}

/// A label that passes for one in plain letters, as "аррӏе" written in Cyrillic does for "apple".
bool looksLikePlainLetters(std::string_view label) {
    UErrorCode status = U_ZERO_ERROR;
    std::array<char, 1024> skeleton;
    const auto length = uspoof_getSkeletonUTF8(spoofChecker(), 0, label.data(), static_cast<int32_t>(label.size()),
                                               skeleton.data(), skeleton.size(), &status);
    return U_FAILURE(status) || Text::isASCII(std::string_view(skeleton.data(), length));
}

bool isShownInUnicode(std::string_view label) {
    if (Text::isASCII(label))
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const auto checks =
        uspoof_checkUTF8(spoofChecker(), label.data(), static_cast<int32_t>(label.size()), nullptr, &status);
    return U_SUCCESS(status) && checks == 0 && !looksLikePlainLetters(label);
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

/// The system's copy of the list when it is newer than the one built into the library, which it then stands in for.
const psl_ctx_t& publicSuffixes() {
    static const Handle<psl_ctx_t, psl_free> latest(psl_latest(nullptr));
    return latest ? *latest.get() : *psl_builtin();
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

std::string Host::forDisplay(std::string_view host) {
    if (!Text::contains(host, "xn--") || !spoofChecker())
        return std::string(host);
    const auto unicode = toUnicode(host);
    if (!unicode || toPunycode(*unicode) != host)
        return std::string(host);
    for (const auto label : Text::split(*unicode, "."))
        if (!isShownInUnicode(label))
            return std::string(host);
    return *unicode;
}

bool Host::isWithin(std::string_view host, std::string_view domain) {
    return host == domain || (host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

std::string_view Host::withoutWWW(std::string_view host) {
    return Text::withoutPrefix(host, "www.");
}

std::optional<std::string> Host::registeredName(std::string_view host) {
    const std::string name(host);
    if (name.empty() || name.find('\0') != std::string::npos)
        return std::nullopt;
    const char* found = psl_registrable_domain(&publicSuffixes(), name.c_str());
    return found ? std::optional<std::string>(found) : std::nullopt;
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

bool IPAddress::isPrivate() const {
    if (!isV4())
        return (bytes_[0] & 0xFE) == 0xFC;
    const int first = bytes_[12];
    const int second = bytes_[13];
    return first == 10 || (first == 172 && second >> 4 == 1) || (first == 192 && second == 168);
}

bool IPAddress::isLinkLocal() const {
    if (!isV4())
        return bytes_[0] == 0xFE && (bytes_[1] & 0xC0) == 0x80;
    return bytes_[12] == 169 && bytes_[13] == 254;
}

std::string IPAddress::text() const {
    std::array<char, INET6_ADDRSTRLEN> digits{};
    if (isV4())
        inet_ntop(AF_INET, &bytes_[12], digits.data(), digits.size());
    else
        inet_ntop(AF_INET6, bytes_.data(), digits.data(), digits.size());
    return digits.data();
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
