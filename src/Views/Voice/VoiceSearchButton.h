#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

/// The microphone beside a search field that writes into the window's address text: it hears one search or
/// question, shows the words in the field as they are heard, and then asks the assistant or searches. A failure
/// shows in an alert; a cancelled capture shows nothing. `place` names the field in the log, such as "address bar".
/// `releaseFocus` takes the keyboard from the field as listening begins.
UI::View VoiceSearchButton(AppEnvironment&, std::string place, UI::Action releaseFocus);

} // namespace Harnwick
