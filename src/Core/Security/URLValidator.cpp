#include "Core/Security/URLValidator.h"

#include "Platform/Storage/Directories.h"
#include "Platform/Text/Text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>

namespace Harnwick::URLValidator {

namespace {

bool isHostCharacter(char32_t character) {
    constexpr std::string_view marks = "-._~!$&'()*+,;=:[]";
    return character < 0x80 && (std::isalnum(static_cast<int>(character)) || marks.find(character) != marks.npos);
}

bool hasInnerDot(std::string_view text) {
    return Text::contains(text, ".") && !text.starts_with('.') && !text.ends_with('.');
}

/// The engine would also find a host in "https:/a.example" and "https:///a.example"; typed text must be plainer.
std::optional<URL> parseWebAddress(std::string_view scheme, std::string_view rest) {
    auto url = URL::parse(fmt::format("{}://{}", scheme, rest));
    if (url && url->scheme() == scheme && isWebAddress(*url) && rest.starts_with(url->rawHost()))
        return url;
    return std::nullopt;
}

/// The dot must have been typed, since the engine reads any whole number as a dotted address.
bool hasPlausibleHost(const URL& url) {
    return url.rawHost() == "localhost" || (hasInnerDot(url.rawHost()) && looksLikeHost(url.host()));
}

bool isInside(const std::filesystem::path& path, const std::filesystem::path& root) {
    std::error_code error;
    const auto resolvedRoot = std::filesystem::canonical(root, error);
    return !error && std::ranges::mismatch(resolvedRoot, path).in1 == resolvedRoot.end();
}

bool hasMethod(NavigationMethod how, std::string_view method) {
    return Text::equalsIgnoringASCIICase(how.method.empty() ? "GET" : how.method, method);
}

/// The files that the person handed over, as their resolved paths. Read by the navigation checks of every window.
struct HandedFiles {
    std::mutex lock;
    std::set<std::filesystem::path> paths;
};

HandedFiles& handedFiles() {
    static HandedFiles files;
    return files;
}

bool isHanded(const std::filesystem::path& resolved) {
    auto& files = handedFiles();
    const std::scoped_lock held(files.lock);
    return files.paths.contains(resolved);
}

} // namespace

std::optional<URL> url(std::string_view text) {
    text = Text::trim(text);
    if (Text::containsAny(text, Text::isWhitespace))
        return std::nullopt;

    if (const auto parts = Text::splitOnce(text, "://"))
        return parseWebAddress(Text::lowercasedASCII(parts->first), parts->second);

    const auto guess = parseWebAddress("https", text);
    return guess && hasPlausibleHost(*guess) ? guess : std::nullopt;
}

bool looksLikeHost(std::string_view text) {
    text = Text::trim(text);
    return hasInnerDot(text) && Text::consistsOf(text, isHostCharacter);
}

bool isWebAddress(const URL& url) {
    return url.isWeb() && !url.userInfo();
}

std::optional<URL> automaticSite(const std::optional<URL>& url) {
    if (!url || !isWebAddress(*url))
        return std::nullopt;

    const auto host = Text::contains(url->host(), ":") ? "[" + url->host() + "]" : url->host();
    const auto port = url->port() ? fmt::format(":{}", *url->port()) : "";
    return URL::parse(fmt::format("{}://{}{}/", url->scheme(), host, port));
}

bool isAllowedNavigation(const URL& url) {
    const auto& scheme = url.scheme();
    return isWebAddress(url) || scheme == "about" || scheme == "data" || scheme == "blob" || isLocalFile(url);
}

bool isLocalFile(const URL& url) {
    if (!url.isFile())
        return false;
    if (isLocalFile(url, std::array{Directories::resources(), Directories::downloads()}))
        return true;
    const auto path = url.filePath();
    std::error_code error;
    const auto resolved = path ? std::filesystem::weakly_canonical(*path, error) : std::filesystem::path();
    return path && !error && isHanded(resolved);
}

void allowHandedFile(const std::filesystem::path& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error)
        return;
    auto& files = handedFiles();
    const std::scoped_lock held(files.lock);
    files.paths.insert(std::move(resolved));
}

bool isLocalFile(const URL& url, std::span<const std::filesystem::path> roots) {
    const auto path = url.filePath();
    if (!path)
        return false;

    std::error_code error;
    const auto resolved = std::filesystem::weakly_canonical(*path, error);
    return !error && std::ranges::any_of(roots, [&](const auto& root) { return isInside(resolved, root); });
}

bool canRewriteNavigation(NavigationMethod how) {
    return !how.isForm && hasMethod(how, "GET");
}

std::optional<URL> rewrittenGET(const URL& original, const URL& cleaned, NavigationMethod how) {
    const bool isDowngrade = original.scheme() == "https" && cleaned.scheme() != "https";
    if (!canRewriteNavigation(how) || cleaned == original || !isWebAddress(cleaned) || isDowngrade)
        return std::nullopt;
    return cleaned;
}

bool blocksInsecureSubmission(const URL& url, NavigationMethod how) {
    if (how.isForm)
        return url.scheme() != "https";
    return url.scheme() == "http" && !hasMethod(how, "GET") && !hasMethod(how, "HEAD");
}

} // namespace Harnwick::URLValidator
