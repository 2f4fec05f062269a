#pragma once

#include <optional>
#include <string>
#include <string_view>

/// How the privacy rules compare hosts: letter case and a trailing dot must not get a site past any of them.
namespace Harnwick::Hosts {

/// The host in lower case, without surrounding white space and trailing dots.
std::string normalized(std::string_view host);

/// The site that a host belongs to: "example.co.uk" for "www.example.co.uk". An IP address is a site by itself.
/// This is a rule of thumb that knows no public-suffix list. A blank host has no site.
std::optional<std::string> registrableDomain(std::string_view host);

/// Whether a normalized `host` is a dotted IPv4 address in a private or loopback range.
bool isRFC1918(std::string_view host);

} // namespace Harnwick::Hosts
