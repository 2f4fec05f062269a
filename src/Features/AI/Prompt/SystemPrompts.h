#pragma once

#include <string_view>

/// The fixed texts that models are given.
namespace Harnwick::SystemPrompts {

std::string_view assistant();
/// Announces the blocks of page text as data.
std::string_view untrustedPreamble();
/// Asks for the numbers of the search results that answer a question. A user text that begins with it is known to
/// want JSON.
std::string_view sourceSelection();

} // namespace Harnwick::SystemPrompts
