#pragma once

#include "Environment/AppEnvironment.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// Turns a goal into a research project, runs its searches and lists the projects with their reports.
UI::View ResearchModeView(AppEnvironment& env);
/// Every note as Markdown and as JSON, to copy or save.
UI::View NotesExportView(AppEnvironment& env);
/// The claims of the selected tab's page, looked up on the web when asked.
UI::View FactCheckView(AppEnvironment& env);
/// A table of the products that the window's public tabs show.
UI::View ProductCompareView(AppEnvironment& env);
/// Watches the selected tab's page, checks the watched pages on demand and lists them.
UI::View PageMonitorView(AppEnvironment& env);
/// Saves the price that the selected tab shows, and shows that page's price history.
UI::View PriceWatchView(AppEnvironment& env);

} // namespace Harnwick
