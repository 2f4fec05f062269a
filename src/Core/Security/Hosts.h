#pragma once

#include <optional>
#include <string>
#include <string_view>

/// How the privacy rules compare hosts: letter case and a trailing dot must not get a site past any of them.
namespace Harnwick::Hosts {

/// The host in lower case, without surrounding white space and trailing dots.
std::string normalized(std::string_view host);

/// The site that a host belongs to, which is what its owner holds: "example.co.uk" for "www.example.co.uk" and
/// "alice.github.io" for "www.alice.github.io", by the public-suffix list. An IP address, a public suffix and a name
/// of one label are each a site by themselves. A blank host has no site. The one place that reduces a host to its site.
std::optional<std::string> registrableDomain(std::string_view host);

/// The site as it was reckoned before sites followed the public-suffix list: the last two labels, three after one of a
/// few second-level labels of a country. Only for reading what was stored under that name.
std::optional<std::string> formerRegistrableDomain(std::string_view host);

/// Whether a normalized `host` is a dotted IPv4 address in a private or loopback range.
bool isRFC1918(std::string_view host);

} // namespace Harnwick::Hosts
