#pragma once

#include "Platform/URL/URL.h"

#include <array>

/// Whether a video or audio address may be saved as a plain file. Only ordinary web files are: nothing from a
/// streaming service, no object of the page and no inline data.
namespace Harnwick::MediaDownloadPolicy {

/// The hosts of one video-streaming service, and all their subdomains.
inline constexpr std::array<std::string_view, 5> blockedHosts = {"youtube.com", "youtu.be", "youtube-nocookie.com",
                                                                 "googlevideo.com", "ytimg.com"};

bool isBlockedStreamingHost(const URL&);
bool isDirectMediaFile(const URL&);
/// None when saving may go ahead; else the sentence to show instead.
std::optional<std::string> refusalMessage(const URL&);

} // namespace Harnwick::MediaDownloadPolicy
