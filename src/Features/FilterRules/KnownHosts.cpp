#include "Features/FilterRules/KnownHosts.h"

#include "Features/FilterRules/ContentRule.h"
#include "Features/FilterRules/Resources.h"
#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"
#include "Platform/URL/Host.h"

#include <algorithm>
#include <set>

namespace Harnwick::KnownHosts {
namespace {

std::vector<std::string> readEntries(std::string_view text) {
    std::vector<std::string> entries;
    for (const auto line : Text::lines(text)) {
        if (!line.empty() && !line.starts_with('#'))
            entries.emplace_back(line);
    }
    return entries;
}

struct Entry {
    std::string_view host;
    /// Without its first slash.
    std::string_view path;

    explicit Entry(std::string_view text) {
        std::tie(host, path) = Text::splitOnce(text, "/").value_or(std::pair(text, ""));
    }

    /// Otherwise the path must end there, or go on with a new segment.
    bool coversAnyContinuation() const { return path.empty() || path.ends_with('/'); }

    bool covers(const URL& url) const {
        const auto actual = Text::withoutPrefix(url.path(), "/");
        return Host::isWithin(url.host(), host) && actual.starts_with(path) &&
               (coversAnyContinuation() || actual.size() == path.size() || actual[path.size()] == '/');
    }

    std::vector<std::string> urlFilters() const {
        const auto start = R"(^https?://([a-z0-9-]+\.)*)" + Regex::escape(host) + "(:[0-9]+)?/" + Regex::escape(path);
        if (coversAnyContinuation())
            return {start};
        return {start + '$', start + "[/?#]"};
    }
};

} // namespace

const std::vector<std::string>& adHosts() {
    static const auto entries = readEntries(Resources::AdHosts_txt());
    return entries;
}

const std::vector<std::string>& trackerHosts() {
    static const auto entries = readEntries(Resources::TrackerHosts_txt());
    return entries;
}

bool matchesAd(const URL& url) {
    return containsHost(url, adHosts());
}

bool matchesTracker(const URL& url) {
    return containsHost(url, trackerHosts());
}

bool matches(const URL& url) {
    return matchesAd(url) || matchesTracker(url);
}

bool containsHost(const URL& url, const std::vector<std::string>& entries) {
    return url.isWeb() && std::ranges::any_of(entries, [&](const auto& entry) { return Entry(entry).covers(url); });
}

std::string encodedBlockList(const std::vector<std::string>& entries) {
    std::vector<ContentRule> rules;
    for (const auto entry : std::set<std::string_view>(entries.begin(), entries.end())) {
        for (auto& urlFilter : Entry(entry).urlFilters())
            rules.push_back({.trigger = {.urlFilter = std::move(urlFilter), .caseSensitive = false}});
    }
    return EncodedRules(rules).json();
}

} // namespace Harnwick::KnownHosts
