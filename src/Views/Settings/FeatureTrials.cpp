#include "Views/Settings/FeatureTrials.h"

#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AIModels/ModelsSettingsView.h"
#include "Views/AIModels/OptionalCloudAIView.h"
#include "Views/AIModels/PrivateAIServerView.h"
#include "Views/Agent/AgentViews.h"
#include "Views/AppInformation/AppInformationViews.h"
#include "Views/AppLock/AppLockViews.h"
#include "Views/Assistant/AssistantLibraryViews.h"
#include "Views/DesktopSearch/SpotlightIndexView.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/PDF/PDFIntelligenceView.h"
#include "Views/Research/ResearchViews.h"
#include "Views/ScreenText/ScreenshotAskView.h"
#include "Views/Settings/SettingsPanes.h"
#include "Views/Sync/SyncViews.h"
#include "Views/Translation/PageTranslateView.h"
#include "Views/Voice/VoiceInterfaceView.h"

#include <algorithm>
#include <utility>

namespace Harnwick {

using namespace UI;

namespace {

/// Features that a command of the window opens, as its menu would.
constexpr std::pair<std::string_view, AppCommand> commands[] = {
    {"browser.webview", AppCommand::newTab},
    {"browser.tabs", AppCommand::showTabs},
    {"browser.intent", AppCommand::focusAddress},
    {"browser.private", AppCommand::newPrivateTab},
    {"browser.history", AppCommand::history},
    {"browser.bookmarks", AppCommand::bookmarks},
    {"browser.reader", AppCommand::toggleReader},
    {"browser.extract", AppCommand::toggleReader},
    {"browser.downloads", AppCommand::downloads},
    {"ai.engine", AppCommand::askAI},
    {"ai.mock", AppCommand::askAI},
    {"ai.llamacpp", AppCommand::askAI},
    {"ai.assistant", AppCommand::askAI},
    {"ai.compare", AppCommand::showTabs},
    {"agent.toolloop", AppCommand::askAI},
    {"ai.attachtabs", AppCommand::askAI},
    {"app.ipad", AppCommand::askAI},
    {"app.commands", AppCommand::commandPalette},
    {"app.addresschoice", AppCommand::focusAddress},
    {"p2.multitab", AppCommand::askAI},
    {"p2.citations", AppCommand::askAI},
    {"p2.notes", AppCommand::notes},
    {"p2.savedpages", AppCommand::savedPages},
    {"p3.audit", AppCommand::agentTimeline},
    {"p4.closedTabs", AppCommand::recentlyClosed},
    {"p4.tabSearch", AppCommand::showTabs},
    {"p4.startPage", AppCommand::newTab},
    {"p4.visualTabs", AppCommand::showTabs},
    {"p4.suggestions", AppCommand::focusAddress},
    {"p4.importBookmarks", AppCommand::bookmarks},
    {"p4.printPDF", AppCommand::printPage},
    {"p5.contextBudget", AppCommand::askAI},
    {"p5.sourceJump", AppCommand::askAI},
    {"p5.pageActions", AppCommand::askAI},
    {"p5.followups", AppCommand::askAI},
};

/// Features that have a screen, most of them one of the settings' own.
constexpr std::pair<std::string_view, View (*)(AppEnvironment&)> screens[] = {
    {"foundation.crypto", MemoryView},
    {"foundation.keychain", OptionalCloudAIView},
    {"foundation.theme", AppearanceSettingsView},
    {"foundation.legal", LegalCopyView},
    {"foundation.privacyManifest", PrivacyPolicyView},
    {"foundation.schema", SchemaMigrationView},
    {"foundation.a11y", AccessibilitySettingsView},
    {"ai.models", ModelsSettingsView},
    {"privacy.settings", PrivacySettingsView},
    {"privacy.injection", InjectionLogView},
    {"ai.select", AISettingsView},
    {"browser.search", SearchSettingsView},
    {"privacy.trackers", PrivacySettingsView},
    {"privacy.permissions", PermissionsSettingsView},
    {"privacy.sitedata", SiteDataDashboardView},
    {"privacy.networklog", NetworkLogView},
    {"privacy.memory", MemoryView},
    {"privacy.cloudgate", AISettingsView},
    {"app.appearance", AppearanceSettingsView},
    {"app.a11y", AccessibilitySettingsView},
    {"p2.embeddings", LibraryIndexView},
    {"p2.semantic", SemanticSearchView},
    {"p2.pdf", PDFIntelligenceView},
    {"p2.research", ResearchModeView},
    {"p2.collections", CollectionsView},
    {"p2.spaces", SpacesView},
    {"p2.tabgroups", TabGroupsView},
    {"p2.networkai", PrivateAIServerView},
    {"p2.factcheck", FactCheckView},
    {"p2.products", ProductCompareView},
    {"p2.https", PrivacySettingsView},
    {"p2.ddg", SearchSettingsView},
    {"p3.tools", AgentWorkbenchView},
    {"p3.forms", FormAssistantView},
    {"p3.monitor", PageMonitorView},
    {"p3.price", PriceWatchView},
    {"p3.voice", VoiceInterfaceView},
    {"p3.vision", ScreenshotAskView},
    {"p3.injection", InjectionLogView},
    {"p3.lock", AppLockView},
    {"p3.importexport", ImportExportView},
    {"p4.zoom", PageZoomSettingsView},
    {"p4.popups", PrivacySettingsView},
    {"p4.downloadNotify", DownloadsSettingsView},
    {"p4.cookieControls", SiteDataDashboardView},
    {"p5.semanticPage", SemanticPageSearchView},
    {"p5.libraryIndex", LibraryIndexView},
    {"p5.chatLibrary", ChatLibraryView},
    {"p5.savedPrompts", SavedPromptsView},
    {"p5.cloudProviders", OptionalCloudAIView},
    {"p5.kagiAuth", SearchSettingsView},
    {"p5.rerank", SearchSettingsView},
    {"p5.allowForTask", AgentWorkbenchView},
    {"p5.thermalBanner", AdvancedSettingsView},
    {"p5.translatePage", PageTranslateView},
    {"p5.liveVoice", VoiceInterfaceView},
    {"p5.chartVision", ScreenshotAskView},
    {"p6.legal", LegalCopyView},
    {"p6.localization", LocalizationStatusView},
    {"p6.a11yPass", AccessibilityAuditView},
    {"p6.schemaV2", SchemaMigrationView},
    {"p6.backup", EncryptedBackupView},
    {"p6.spotlight", SpotlightIndexView},
    {"p6.performance", PerformanceBudgetView},
    {"p6.whatsNew", WhatsNewView},
    {"p6.help", HelpTipsView},
    {"p6.appStore", AppStorePackageView},
    {"p6.macos", MacOSLaterView},
    {"p6.multiWindow", MultiWindowStatusView},
};

template <typename Place, std::size_t count>
const Place* placeOf(const std::pair<std::string_view, Place> (&table)[count], std::string_view id) {
    const auto* found = std::ranges::find(table, id, &std::pair<std::string_view, Place>::first);
    return found == std::end(table) ? nullptr : &found->second;
}

} // namespace

void openFeature(AppEnvironment& env, std::string_view id) {
    if (const auto* command = placeOf(commands, id)) {
        // The window's own screens open over the page, not over the settings.
        env.showSettings.set(false);
        env.perform(*command);
    } else if (id == "p4.trackerShield") {
        env.showSettings.set(false);
        env.showTrackerShield.set(true);
    } else if (const auto* screen = placeOf(screens, id)) {
        pushScreen((*screen)(env));
    }
}

} // namespace Harnwick
