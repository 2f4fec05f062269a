#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The spaces, the default and the active one marked, to switch to or add.
UI::View SpacesView(AppEnvironment& env);
/// Groups of the window's tabs by site, or by topic from the window's model, to apply one at a time.
UI::View TabGroupsView(AppEnvironment& env);
/// The collections, newest first, each leading to its items, and a field to create one.
UI::View CollectionsView(AppEnvironment& env);
/// Saves the selected tab's page on this device, and lists the saved pages, newest first, to open or delete.
UI::View SavedPagesView(AppEnvironment& env);

/// `base` presenting the saved pages as a sheet while the window asks for them.
UI::View withOrganisationSheets(AppEnvironment& env, UI::View base);

} // namespace Harnwick
