#include "Core/Security/Hosts.h"

#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <span>

namespace Harnwick::Hosts {

namespace {

/// Labels under which a country registers names, as in "co.uk", by the former reckoning.
constexpr std::string_view secondLevelLabels[] = {"co", "com", "org", "net", "gov", "edu", "ac", "or", "ne", "go"};

bool isDot(char32_t character) {
    return character == '.';
}

} // namespace

std::string normalized(std::string_view host) {
    return Text::lowercased(Text::trimEnd(Text::trim(host), isDot));
}

std::optional<std::string> registrableDomain(std::string_view host) {
    std::string name = normalized(host);
    if (name.empty())
        return std::nullopt;
    // Labels that a doubled dot left empty are dropped, as the engine does.
    name = Text::join(Text::words(name, isDot), ".");
    if (IPAddress::parse(name))
        return name;
    return Host::registeredName(name).value_or(std::move(name));
}

std::optional<std::string> formerRegistrableDomain(std::string_view host) {
    std::string name = normalized(host);
    if (name.empty())
        return std::nullopt;

    const auto labels = Text::words(name, isDot);
    if (labels.size() < 3 || IPAddress::parse(name))
        return name;

    const bool hasCountrySuffix = labels.back().size() == 2 && contains(secondLevelLabels, labels[labels.size() - 2]);
    return Text::join(std::span(labels).last(hasCountrySuffix ? 3 : 2), ".");
}

bool isRFC1918(std::string_view host) {
    const auto address = IPAddress::parse(host);
    if (!address || !address->isV4())
        return false;

    const int first = address->bytes()[12];
    const int second = address->bytes()[13];
    return first == 10 || first == 127 || (first == 172 && second >= 16 && second <= 31) ||
           (first == 192 && second == 168);
}

} // namespace Harnwick::Hosts
