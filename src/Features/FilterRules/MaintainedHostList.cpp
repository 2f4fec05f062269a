#include "Features/FilterRules/MaintainedHostList.h"

#include "Platform/Secrets/Cryptography.h"
#include "Platform/Text/Text.h"

#include <algorithm>
#include <set>

namespace Harnwick::MaintainedHostList {
namespace {

constexpr std::size_t maximumCount = 20'000;
constexpr std::size_t maximumHostLength = 253;
constexpr std::size_t maximumLabelLength = 63;

bool isValidLabel(std::string_view label) {
    const auto isAllowed = [](char byte) {
        return (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-';
    };
    return !label.empty() && label.size() <= maximumLabelLength && !label.starts_with('-') && !label.ends_with('-') &&
           std::ranges::all_of(label, isAllowed);
}

} // namespace

URL source() {
    return URL("https://pgl.yoyo.org/adservers/serverlist.php?hostformat=hosts&showintro=0&mimetype=plaintext");
}

URL homepage() {
    return URL("https://pgl.yoyo.org/as/");
}

std::optional<std::vector<std::string>> parse(std::string_view text, std::size_t minimumCount) {
    if (text.size() > maximumBytes || !Text::isValidUTF8(text))
        return std::nullopt;
    std::set<std::string> hosts;
    for (const auto line : Text::lines(text)) {
        const auto fields = Text::words(line.substr(0, line.find('#')));
        if (fields.empty())
            continue;
        if (fields.size() != 2 || (fields[0] != "127.0.0.1" && fields[0] != "0.0.0.0"))
            return std::nullopt;
        auto host = Text::lowercased(fields[1]);
        if (validHost(host))
            hosts.insert(std::move(host));
        else if (host != "localhost")
            return std::nullopt;
    }
    if (hosts.size() < minimumCount || hosts.size() > maximumCount)
        return std::nullopt;
    return std::vector(hosts.begin(), hosts.end());
}

bool validHost(std::string_view host) {
    const auto labels = Text::split(host, ".");
    const auto last = labels.back();
    return host.size() <= maximumHostLength && labels.size() >= 2 && last != "local" && last != "localhost" &&
           !Text::consistsOf(last, Text::isNumber) && std::ranges::all_of(labels, isValidLabel);
}

std::string identifier(const std::vector<std::string>& hosts) {
    return "veltrose.maintained.v1." + SHA256::hex(Text::join(hosts, "\n"));
}

} // namespace Harnwick::MaintainedHostList
