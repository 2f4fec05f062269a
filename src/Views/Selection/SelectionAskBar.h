#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// Actions for the text selected on the page: ask the assistant about it, file it as a quotation note, or search the
/// web for it. Each first reads the selection anew, and does nothing when the page no longer has the same one.
UI::View SelectionAskBar(AppEnvironment& env, const std::string& text);

} // namespace Harnwick
