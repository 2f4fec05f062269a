#pragma once

#include "Features/AddressBar/AddressBarIntent.h"

#include <string_view>

namespace Harnwick::VoiceQueryRouter {

/// A question when the transcript begins with a wake phrase, otherwise a search. Speech never opens an address.
AddressBarIntent route(std::string_view transcript);

} // namespace Harnwick::VoiceQueryRouter
