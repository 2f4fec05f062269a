#include "Features/Navigation/DeAMP.h"

#include "Core/Security/Hosts.h"
#include "Features/Navigation/QueryFilter.h"
#include "Features/Navigation/Resources.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <fmt/format.h>

#include <span>

namespace Harnwick::DeAMP {

namespace {

using Segments = std::span<const std::string_view>;

bool isCache(std::string_view host) {
    return Host::isWithin(host, "cdn.ampproject.org");
}

/// "com", "de" or "co.uk", but not "evil.de".
bool isCountrySuffix(std::string_view suffix) {
    return suffix == "com" || Text::withoutPrefix(Text::withoutPrefix(suffix, "com."), "co.").size() == 2;
}

bool isViewer(std::string_view host) {
    constexpr std::string_view google = "www.google.";
    return host == "google.com" || host == "www.bing.com" ||
           (host.starts_with(google) && isCountrySuffix(host.substr(google.size())));
}

bool isPublisherHost(std::string_view host) {
    return Text::contains(host, ".") && !Text::contains(host, "..") &&
           host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789.-") == host.npos;
}

bool isAMPParameter(std::string_view name) {
    return name.starts_with("amp_") || name == "usqp" || name == "amp";
}

/// From decoded segments of the form [s] host path…, where the "s" asks for https.
std::optional<URL> publisherURL(Segments segments) {
    const bool isSecure = !segments.empty() && segments.front() == "s";
    segments = segments.subspan(isSecure ? 1 : 0);
    if (segments.empty())
        return std::nullopt;

    const std::string host = Text::lowercasedASCII(segments.front());
    if (!isPublisherHost(host))
        return std::nullopt;

    const std::string path = Percent::encode(Text::join(segments.subspan(1), "/"), "/!$&'()*+,;=:@");
    return URL::parse(fmt::format("{}://{}/{}", isSecure ? "https" : "http", host, path));
}

} // namespace

std::optional<URL> canonicalURL(const URL& url) {
    const std::string host = Hosts::normalized(url.host());
    if (!url.isWeb() || !(isCache(host) || isViewer(host)))
        return std::nullopt;

    const std::string path = Percent::decodeBytes(url.path());
    const auto segments = Text::words(path, [](char32_t character) { return character == '/'; });
    const std::string_view marker = segments.empty() ? "" : segments.front();
    if (!(isCache(host) ? marker == "c" || marker == "v" : marker == "amp"))
        return std::nullopt;

    const auto publisher = publisherURL(Segments(segments).subspan(1));
    if (!publisher || url.query().value_or("").empty())
        return publisher;
    return withoutQueryItems(publisher->withQuery(url.query()), isAMPParameter);
}

std::string_view userScript() {
    return Resources::DeAMP_js();
}

} // namespace Harnwick::DeAMP
