#pragma once

#include "Platform/URL/URL.h"

#include <string>
#include <string_view>

/// Keeps the browser's own reading and automation away from pages where the user pays. Callable from any thread.
namespace Harnwick::PaymentPagePrivacy {

/// Whether the address is that of a payment page, or carries a token, a session or a one-time code.
bool blocksBackgroundRead(const URL& url);

/// An expression that is true on a payment page. Once true, it stays so for the life of the document.
const std::string& isProtectedJavaScript();

/// An expression that is true when a thumbnail may be taken: no payment page, no frame and no field.
const std::string& allowsSnapshotJavaScript();

/// `script` behind a guard that throws on a payment page.
std::string guardingAutomation(std::string_view script);

/// Declares `editableNodes` and `nonEditableText(element)`, for scripts that must not read what the user typed.
std::string_view fieldTextHelpers();

} // namespace Harnwick::PaymentPagePrivacy
