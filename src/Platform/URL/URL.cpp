#include "Platform/URL/URL.h"

#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <fmt/format.h>

#include <algorithm>

namespace Harnwick {
namespace {

constexpr auto npos = std::string_view::npos;

bool isASCIILetter(char byte) {
    return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
}

bool isASCIIDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

bool isControlByte(unsigned char byte) {
    return byte < 0x20 || byte == 0x7F;
}

/// The scheme that `text` begins with, without its colon.
std::optional<std::string_view> schemeOf(std::string_view text) {
    const auto* end = std::ranges::find_if_not(text, [](char byte) {
        return isASCIILetter(byte) || isASCIIDigit(byte) || byte == '+' || byte == '-' || byte == '.';
    });
    if (end == text.end() || *end != ':' || !isASCIILetter(text.front()))
        return std::nullopt;
    return std::string_view(text.begin(), end);
}

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws")
        return 80;
    if (scheme == "https" || scheme == "wss")
        return 443;
    if (scheme == "ftp")
        return 21;
    return std::nullopt;
}

std::string withoutDotSegments(std::string_view path) {
    std::vector<std::string_view> kept;
    bool endsInFolder = false;
    for (const auto segment : Text::split(Text::withoutPrefix(path, "/"), "/")) {
        const auto name = Percent::decode(segment);
        endsInFolder = name == "." || name == "..";
        if (name == ".." && !kept.empty())
            kept.pop_back();
        else if (!endsInFolder)
            kept.push_back(segment);
    }
    if (endsInFolder)
        kept.emplace_back();
    return "/" + Text::join(kept, "/");
}

std::string prefixed(char mark, std::optional<std::string_view> component) {
    return component ? mark + std::string(*component) : "";
}

} // namespace

URL::URL() : URL("about:blank") {}

URL::URL(std::string_view text) : text_(text) {
    if (!split())
        throw std::invalid_argument("Not a URL.");
}

std::optional<URL> URL::parse(std::string_view text) {
    URL url(Unparsed{}, text);
    return url.split() ? std::optional(std::move(url)) : std::nullopt;
}

URL URL::fromFilePath(const std::filesystem::path& path) {
    return URL("file://" + Percent::encode(std::filesystem::absolute(path).native(), "/"));
}

bool URL::split() {
    const std::string_view text = text_;
    const auto scheme = schemeOf(text);
    if (!scheme || text.ends_with(' ') || std::ranges::any_of(text, isControlByte) || !Text::isValidUTF8(text))
        return false;
    scheme_ = Text::lowercasedASCII(*scheme);

    path_ = {scheme->size() + 1, text.size()};
    const auto cutOff = [&](char mark) -> std::optional<Range> {
        const auto position = text.substr(0, path_.end).find(mark);
        if (position == npos)
            return std::nullopt;
        return Range{position + 1, std::exchange(path_.end, position)};
    };
    fragment_ = cutOff('#');
    query_ = cutOff('?');

    const auto rest = path();
    const std::string_view slashes = isSpecial() ? "/\\" : "/";
    auto slashCount = std::min(rest.find_first_not_of(slashes), rest.size());
    if (!isSpecial() || isFile()) {
        if (slashCount < 2)
            return true;
        slashCount = 2;
    }
    const auto begin = path_.begin + slashCount;
    path_.begin += std::min(rest.find_first_of(slashes, slashCount), rest.size());
    return splitAuthority({begin, path_.begin});
}

bool URL::splitAuthority(Range range) {
    if (const auto at = slice(range)->rfind('@'); at != npos) {
        userInfo_ = Range{range.begin, range.begin + at};
        range.begin += at + 1;
    }
    const auto hostAndPort = *slice(range);
    if (const auto colon = hostAndPort.rfind(':'); colon != npos && hostAndPort.find(']', colon) == npos) {
        range.end = range.begin + colon;
        if (const auto digits = hostAndPort.substr(colon + 1); !digits.empty()) {
            const auto number = isASCIIDigit(digits.front()) ? Text::toInteger(digits) : std::nullopt;
            if (!number || *number > 65535)
                return false;
            port_ = *number;
        }
    }
    rawHost_ = range;
    if (rawHost().empty())
        return !isSpecial() || isFile();
    auto host = isSpecial() || rawHost().starts_with('[') ? Host::canonical(rawHost()) : Text::lowercased(rawHost());
    if (host)
        host_ = std::move(*host);
    return host.has_value();
}

bool URL::isSpecial() const {
    return isFile() || defaultPort(scheme_);
}

std::optional<URL> URL::resolve(std::string_view link) const {
    std::string reference(Text::trim(link, [](char32_t codePoint) { return codePoint <= ' '; }));
    std::erase_if(reference, [](char byte) { return byte == '\t' || byte == '\n' || byte == '\r'; });
    if (schemeOf(reference))
        return parse(reference);
    if (reference.empty() || reference.starts_with('#'))
        return parse(withFragment(std::nullopt).text_ + reference);
    if (!rawHost_)
        return std::nullopt;

    const auto pathLength = std::min(reference.find_first_of("?#"), reference.size());
    auto newPath = reference.substr(0, pathLength);
    if (isSpecial())
        std::ranges::replace(newPath, '\\', '/');
    if (newPath.starts_with("//"))
        return parse(scheme_ + ":" + reference);
    if (newPath.empty())
        newPath = path();
    else if (newPath.starts_with('/'))
        newPath = withoutDotSegments(newPath);
    else
        newPath = withoutDotSegments(std::string(path().substr(0, path().rfind('/') + 1)) + newPath);
    return parse(text_.substr(0, path_.begin) + newPath + reference.substr(pathLength));
}

bool URL::hasIPAddress() const {
    return IPAddress::parse(host_).has_value();
}

std::string URL::origin() const {
    auto origin = scheme_ + "://" + (Text::contains(host_, ":") ? "[" + host_ + "]" : host_);
    return port_ && port_ != defaultPort(scheme_) ? fmt::format("{}:{}", origin, *port_) : origin;
}

namespace {

/// What the engine sends escaped, and would read otherwise than a person does.
bool isHiddenInAddress(char32_t codePoint) {
    return codePoint == ' ' || Text::isInvisible(codePoint);
}

} // namespace

std::string URL::forDisplay() const {
    const auto raw = rawHost();
    const bool isPlain =
        Text::isASCII(raw) && !Text::contains(Text::lowercasedASCII(raw), "xn--") && !Text::contains(raw, "%");
    if (!rawHost_ || !isSpecial() || isFile() || isPlain || hasIPAddress())
        return Text::withInvisibleEscaped(text_, isHiddenInAddress);
    return Text::withInvisibleEscaped(replacing(*rawHost_, Host::forDisplay(host_)), isHiddenInAddress);
}

std::string URL::lastPathComponent() const {
    const auto trimmed = Text::trimEnd(path(), [](char32_t codePoint) { return codePoint == '/'; });
    const auto component = trimmed.substr(trimmed.rfind('/') + 1);
    return Percent::decode(component).value_or(std::string(component));
}

std::optional<std::filesystem::path> URL::filePath() const {
    if (!isFile() || !(host_.empty() || host_ == "localhost"))
        return std::nullopt;
    const auto decoded = Percent::decodeBytes(withoutDotSegments(Text::replaceAll(path(), "\\", "/")));
    if (decoded.find('\0') != npos)
        return std::nullopt;
    return std::filesystem::path(decoded).lexically_normal();
}

std::optional<std::string> URL::queryValue(std::string_view name) const {
    auto items = queryItems();
    const auto item = std::ranges::find(items, name, &QueryItem::name);
    return item == items.end() ? std::nullopt : std::move(item->value);
}

URL URL::withScheme(std::string_view scheme) const {
    return URL(replacing({0, scheme_.size()}, scheme));
}

URL URL::withPath(std::string_view path) const {
    const bool needsSlash = rawHost_ && !path.empty() && !path.starts_with('/');
    return URL(replacing(path_, (needsSlash ? "/" : "") + std::string(path)));
}

URL URL::withQuery(std::optional<std::string_view> query) const {
    return URL(Text::trimEnd(replacing({path_.end, query_.value_or(path_).end}, prefixed('?', query))));
}

URL URL::withFragment(std::optional<std::string_view> fragment) const {
    return URL(Text::trimEnd(replacing({query_.value_or(path_).end, text_.size()}, prefixed('#', fragment))));
}

URL URL::withPort(std::optional<std::uint16_t> port) const {
    return rawHost_ ? URL(replacing({rawHost_->end, path_.begin}, port ? fmt::format(":{}", *port) : "")) : *this;
}

URL URL::withoutUserInfo() const {
    return userInfo_ ? URL(replacing({userInfo_->begin, rawHost_->begin}, "")) : *this;
}

std::optional<URL> URL::withHost(std::string_view host) const {
    return rawHost_ && Host::canonical(host) ? parse(replacing(*rawHost_, host)) : std::nullopt;
}

std::optional<std::string_view> URL::slice(std::optional<Range> range) const {
    if (!range)
        return std::nullopt;
    return std::string_view(text_).substr(range->begin, range->end - range->begin);
}

std::string URL::replacing(Range range, std::string_view replacement) const {
    return std::string(text_).replace(range.begin, range.end - range.begin, replacement);
}

} // namespace Harnwick
