#pragma once

/// The kit that screens are written in. A screen is a function that returns a `View`:
///
///     using namespace UI;
///     View GeneralSettingsView(SettingsStore& settings) {
///         return Form("General", {Section("", {Toggle("Clear site data on exit", settings.clearSiteDataOnExit)})});
///     }
///
/// The function runs once; whatever is `Live` or a `Binding` then keeps itself up to date. Text is always
/// plain text, filling a control never writes back, and every control has an accessible name.

#include "Platform/UI/Controls.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/Forms.h"
#include "Platform/UI/Layout.h"
#include "Platform/UI/List.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Presentation.h"
#include "Platform/UI/Style.h"
