#pragma once

#include "Platform/URL/Query.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Harnwick {

/// An absolute URL. It keeps the bytes it was given, and splits them where the web engine will: in a web
/// address a backslash counts as a slash, any number of slashes may precede the host, and the host follows
/// the last "@". Components are as they were written, escapes included, unless said otherwise.
class URL {
public:
    /// "about:blank".
    URL();
    /// For addresses of our own; throws when `text` is not a URL.
    explicit URL(std::string_view text);

    /// None for a relative reference, a control character, malformed UTF-8, white space at either end, and a
    /// host or port that the engine would refuse.
    static std::optional<URL> parse(std::string_view text);
    static URL fromFilePath(const std::filesystem::path&);

    /// Follows a link or a redirect from this address. As in a page, tabs and line breaks in it are ignored.
    std::optional<URL> resolve(std::string_view reference) const;

    const std::string& string() const { return text_; }
    /// To show a person: the text with a web address's host as `Host::forDisplay` gives it, so a name made to look
    /// like another reads as what it is, and with each character that shows as nothing or reorders the text around it
    /// escaped, as it is sent ("%E2%80%AE"), so that the address reads as it is in the order it is.
    std::string forDisplay() const;

    /// In lower case.
    const std::string& scheme() const { return scheme_; }
    /// The scheme is "http" or "https"; such a URL always has a host.
    bool isWeb() const { return scheme_ == "http" || scheme_ == "https"; }
    bool isFile() const { return scheme_ == "file"; }

    /// What stands before the "@", which may be empty; none without one.
    std::optional<std::string_view> userInfo() const { return slice(userInfo_); }
    /// The host that will be contacted: in lower case and Punycode, an IPv4 address in dotted decimals, an IPv6
    /// address in its shortest form without brackets. A trailing dot stays. Empty without a host.
    const std::string& host() const { return host_; }
    /// The host as it was written, with any brackets.
    std::string_view rawHost() const { return slice(rawHost_).value_or(""); }
    bool hasIPAddress() const;
    /// Only a port that was written, also when it is the scheme's default.
    std::optional<std::uint16_t> port() const { return port_; }
    /// "scheme://host", with the port unless it is the default.
    std::string origin() const;

    std::string_view path() const { return *slice(path_); }
    std::optional<std::string_view> query() const { return slice(query_); }
    std::optional<std::string_view> fragment() const { return slice(fragment_); }

    /// Decoded, without a trailing slash.
    std::string lastPathComponent() const;
    /// Decoded and without "." and "..", for a file URL of this computer.
    std::optional<std::filesystem::path> filePath() const;

    std::vector<QueryItem> queryItems() const { return Query::parse(query().value_or("")); }
    /// The value of the first item called `name`; none when that item has none.
    std::optional<std::string> queryValue(std::string_view name) const;

    // Each of these leaves every other byte alone. Arguments must be escaped already.
    URL withScheme(std::string_view scheme) const;
    URL withPath(std::string_view path) const;
    URL withQuery(std::optional<std::string_view> query) const;
    URL withFragment(std::optional<std::string_view> fragment) const;
    URL withPort(std::optional<std::uint16_t> port) const;
    URL withoutUserInfo() const;
    std::optional<URL> withHost(std::string_view host) const;

    bool operator==(const URL& other) const { return text_ == other.text_; }
    auto operator<=>(const URL& other) const { return text_ <=> other.text_; }

private:
    struct Range {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    struct Unparsed {};

    URL(Unparsed, std::string_view text) : text_(text) {}

    bool split();
    bool splitAuthority(Range authority);
    bool isSpecial() const;
    std::optional<std::string_view> slice(std::optional<Range>) const;
    std::string replacing(Range, std::string_view replacement) const;

    std::string text_;
    std::string scheme_;
    std::string host_;
    std::optional<std::uint16_t> port_;
    std::optional<Range> userInfo_;
    std::optional<Range> rawHost_;
    Range path_;
    std::optional<Range> query_;
    std::optional<Range> fragment_;
};

} // namespace Harnwick

template <>
struct std::hash<Harnwick::URL> {
    std::size_t operator()(const Harnwick::URL& url) const { return std::hash<std::string>{}(url.string()); }
};
