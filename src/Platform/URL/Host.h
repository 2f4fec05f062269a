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

/// How to show a host that the engine reads (see `URL::host()`): in Unicode where each of its labels is written in one
/// script, or in one of the mixes with Latin that a language writes (Han with Kana, Bopomofo or Hangul, or one other
/// script but Cyrillic, Greek and Cherokee), and looks like no name in plain letters; otherwise as it stands, with
/// "xn--" labels, so that a name made to look like another never does.
std::string forDisplay(std::string_view host);

/// Whether `host` is `domain` or lies below it.
bool isWithin(std::string_view host, std::string_view domain);

/// Without one leading "www.".
std::string_view withoutWWW(std::string_view host);

/// The name that `host`'s owner registered: the host's last label below its public suffix, with that suffix, by the
/// public-suffix list with the names that companies rent out beneath their own, so that "alice.github.io" and
/// "bob.github.io" are two owners. None for a host that is a public suffix itself, or one that the list cannot judge.
/// `host` must be in lower case, in Punycode or UTF-8. It knows nothing of IP addresses.
std::optional<std::string> registeredName(std::string_view host);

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
    /// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16 and fc00::/7.
    bool isPrivate() const;
    /// 169.254.0.0/16 and fe80::/10.
    bool isLinkLocal() const;
    /// False for this computer, private and link-local networks, multicast and reserved ranges.
    bool isPublic() const;
    /// Dotted decimals for IPv4, also when mapped into IPv6.
    std::string text() const;

private:
    std::array<std::uint8_t, 16> bytes_{};
};

} // namespace Harnwick
