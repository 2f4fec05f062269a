#pragma once

#include "Platform/Async/Task.h"
#include "Platform/Base/Containers.h"

/// The engine skips a whole group of hiding selectors, without a word, when it cannot parse one of them.
namespace Harnwick::CSSSelectorValidator {

/// Asks a page that is never shown. Empty also when that fails.
Task<StringSet> invalidSelectors(std::vector<std::string> selectors);

} // namespace Harnwick::CSSSelectorValidator
