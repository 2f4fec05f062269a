#pragma once

#include "Features/AddressBar/AddressBarIntent.h"

#include <string_view>

/// Decides what typed text is. Cheap enough for every keystroke, and callable from any thread.
namespace Harnwick::AddressBarIntentClassifier {

AddressBarIntent classify(std::string_view text);

/// Whether the text must not go to a search engine: it is oversized, holds credentials or a card number, or is a
/// web address that was refused.
bool unsafeForSearch(std::string_view text);

} // namespace Harnwick::AddressBarIntentClassifier
