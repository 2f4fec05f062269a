#include "Features/Downloads/MediaDownloadPolicy.h"

#include "Platform/Text/Text.h"

#include <algorithm>

namespace Harnwick::MediaDownloadPolicy {

bool isBlockedStreamingHost(const URL& url) {
    const auto host = Text::lowercased(url.host());
    const auto isBlocked = [&](std::string_view name) {
        return host == name ||
               (host.size() > name.size() && host.ends_with(name) && host[host.size() - name.size() - 1] == '.');
    };
    return std::ranges::any_of(blockedHosts, isBlocked) || url.scheme() == "blob" || url.scheme() == "data";
}

bool isDirectMediaFile(const URL& url) {
    static constexpr std::array<std::string_view, 8> extensions = {"mp4", "m4v", "mov", "webm",
                                                                   "m4a", "mp3", "aac", "wav"};
    const auto name = url.lastPathComponent();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return false;
    return std::ranges::find(extensions, Text::lowercased(std::string_view(name).substr(dot + 1))) != extensions.end();
}

std::optional<std::string> refusalMessage(const URL& url) {
    if (isBlockedStreamingHost(url))
        return "Streaming video sites don’t provide a downloadable file. This app will not bypass DRM or site "
               "protections. If a page hosts a real .mp4 (or similar) link, Save Video will fetch that file.";
    if (url.isWeb())
        return std::nullopt;
    return "This video isn’t a regular web file, so it can’t be saved.";
}

} // namespace Harnwick::MediaDownloadPolicy
