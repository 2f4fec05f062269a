#pragma once

#include "Platform/UI/View.h"

namespace Harnwick {

class AppEnvironment;

// The screens that tell about the program itself. Each reads its values afresh whenever it is built.

/// The release notes. Its button puts them away for this version and closes the sheet that shows them.
UI::View WhatsNewView(AppEnvironment&);
UI::View HelpTipsView(AppEnvironment&);
UI::View LegalCopyView(AppEnvironment&);
UI::View AboutView(AppEnvironment&);
UI::View PrivacyPolicyView(AppEnvironment&);
UI::View TermsOfUseView(AppEnvironment&);
UI::View LicensesView(AppEnvironment&);
UI::View PerformanceBudgetView(AppEnvironment&);
UI::View MultiWindowStatusView(AppEnvironment&);
// Without an entry of their own in the settings; reached from the release checks of "Buildout".
UI::View LocalizationStatusView(AppEnvironment&);
UI::View AccessibilityAuditView(AppEnvironment&);
UI::View AppStorePackageView(AppEnvironment&);
UI::View SchemaMigrationView(AppEnvironment&);
UI::View MacOSLaterView(AppEnvironment&);

} // namespace Harnwick
