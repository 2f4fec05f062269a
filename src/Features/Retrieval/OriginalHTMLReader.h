#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/Async/Task.h"

namespace Harnwick::OriginalHTMLReader {

/// Reads a downloaded document without running its scripts or loading anything that it refers to.
/// Throws `HarnwickError::extractionFailed()` for one that has next to no text or is a check for robots.
Task<PageContent> read(std::string html, URL url);

} // namespace Harnwick::OriginalHTMLReader
