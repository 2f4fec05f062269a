#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

namespace Host {

/// What the web engine makes of a host as it is written in a web address (see `URL::host()`), or none when it
/// refuses it.
std::optional<std::string> canonical(std::string_view written);

/// Whether `host` is `domain` or lies below it.
bool isWithin(std::string_view host, std::string_view domain);

/// Without one leading "www.".
std::string_view withoutWWW(std::string_view host);

} // namespace Host

class IPAddress {
public:
    /// Reads dotted decimals, or IPv6 without brackets.
    static std::optional<IPAddress> parse(std::string_view text);

    /// Also for an IPv4 address that was mapped into IPv6.
    bool isV4() const;
    /// In network order; an IPv4 address is in the last four.
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    bool isLoopback() const;
    /// False for this computer, private and link-local networks, multicast and reserved ranges.
    bool isPublic() const;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace Harnwick
