#pragma once

#include "Core/Page/PageContent.h"
#include "Platform/JSON/JSONForward.h"

/// The gate between what a page hands us and `PageContent`: every value has its type tested and its size limited,
/// whatever the extractor script did. Callable from any thread.
namespace Harnwick::PageContentExtractor {

/// None unless the value is an object, or a text that spells one.
std::optional<PageContent> parse(JSON messageBody, const URL& fallbackURL, std::string_view fallbackTitle);

} // namespace Harnwick::PageContentExtractor
