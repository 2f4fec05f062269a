#include "Views/Settings/SettingsView.h"

#include "Environment/AppEnvironment.h"
#include "Features/Roadmap/FeatureCatalog.h"
#include "Platform/UI/UI.h"
#include "Views/AIModels/ModelsSettingsView.h"
#include "Views/AIModels/OptionalCloudAIView.h"
#include "Views/AIModels/PrivateAIServerView.h"
#include "Views/Agent/AgentViews.h"
#include "Views/AppInformation/AppInformationViews.h"
#include "Views/AppLock/AppLockViews.h"
#include "Views/Assistant/AssistantLibraryViews.h"
#include "Views/ComputerLink/ComputerLinkSettingsView.h"
#include "Views/DesktopSearch/SpotlightIndexView.h"
#include "Views/FilterLists/TrackerShieldView.h"
#include "Views/Library/LibraryViews.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/PDF/PDFIntelligenceView.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/PhaseRoadmapView.h"
#include "Views/ScreenText/ScreenshotAskView.h"
#include "Views/Settings/FeatureTrials.h"
#include "Views/Settings/SettingsPanes.h"
#include "Views/Sync/SyncViews.h"
#include "Views/TabSwitcher/TabSwitcherView.h"
#include "Views/Translation/PageTranslateView.h"
#include "Views/Voice/VoiceInterfaceView.h"

namespace Harnwick {

using namespace UI;

namespace {

/// An entry of the sidebar. Entries with a symbol come first; the others stand under their section's title, or at the
/// end when it has none.
struct Entry {
    std::string_view section;
    std::string_view title;
    Symbol symbol;
    View (*screen)(AppEnvironment&);
    std::string_view identifier = {};
};

/// The roadmap, with the release checks that have no entry of their own. Trying a feature opens it.
View BuildoutView(AppEnvironment& env) {
    const auto open = [&env](const ProductFeature& feature) { openFeature(env, feature.id); };
    return PhaseRoadmapView({Link("Localization", [&env] { return LocalizationStatusView(env); }),
                             Link("Accessibility", [&env] { return AccessibilityAuditView(env); }),
                             Link("App Store", [&env] { return AppStorePackageView(env); }),
                             Link("Schema", [&env] { return SchemaMigrationView(env); }),
                             Link("macOS", [&env] { return MacOSLaterView(env); })},
                            open);
}

// In the order in which they are listed, each section whole; add a screen with one line in its place.
constexpr Entry entries[] = {
    {"", "General", Symbol("gearshape"), GeneralSettingsView},
    {"", "Search", Symbol("magnifyingglass"), SearchSettingsView},
    {"", "AI", Symbol("sparkles"), AISettingsView},
    {"", "Local Models", Symbol("cpu"), ModelsSettingsView},
    {"", "Computer Link", Symbol("macbook.and.iphone"), ComputerLinkSettingsView},
    {"", "Privacy Presets", Symbol("shield.lefthalf.filled"), PrivacyPresetsView, "settings.privacyPresets"},
    {"", "Privacy", Symbol("hand.raised"), PrivacySettingsView},
    {"", "Permissions", Symbol("switch.2"), PermissionsSettingsView},
    {"", "History", Symbol("clock"), HistorySettingsView},
    {"", "Downloads", Symbol("arrow.down.circle"), DownloadsSettingsView},
    {"", "Appearance", Symbol("paintbrush"), AppearanceSettingsView, "settings.appearance"},
    {"", "Page Zoom", Symbol("textformat.size"), PageZoomSettingsView},
    {"", "Accessibility", Symbol("accessibility"), AccessibilitySettingsView},
    {"", "Data & Storage", Symbol("internaldrive"), DataStorageSettingsView},
    {"", "Advanced", Symbol("slider.horizontal.3"), AdvancedSettingsView},
    {"Research & Library", "Semantic Search", {}, SemanticSearchView},
    {"Research & Library", "PDF AI", {}, PDFIntelligenceView},
    {"Research & Library", "Spaces", {}, SpacesView},
    {"Research & Library", "Tab Groups", {}, TabGroupsView},
    {"Research & Library", "Research", {}, ResearchModeView},
    {"Research & Library", "Collections", {}, CollectionsView},
    {"Research & Library", "Export Notes", {}, NotesExportView},
    {"Research & Library", "Saved Pages", {}, SavedPagesView},
    {"Research & Library", "Fact Check", {}, FactCheckView},
    {"Research & Library", "Product Tables", {}, ProductCompareView},
    {"Research & Library", "Private AI Server", {}, PrivateAIServerView},
    {"Browsing", "Recently Closed", {}, RecentlyClosedTabsView},
    {"Browsing", "Search Tabs", {}, OpenTabSearchView},
    {"Browsing", "Tracker Shield", {}, TrackerShieldView},
    {"Assistant", "Chat Library", {}, ChatLibraryView},
    {"Assistant", "Semantic Find", {}, SemanticPageSearchView},
    {"Assistant", "Library Index", {}, LibraryIndexView},
    {"Assistant", "Saved Prompts", {}, SavedPromptsView},
    {"Assistant", "Translate Page", {}, PageTranslateView},
    {"Assistant", "Cloud AI", {}, OptionalCloudAIView},
    {"Backup & Help", "Library Sync", {}, LibrarySyncView},
    {"Backup & Help", "Backup", {}, EncryptedBackupView},
    {"Backup & Help", "What’s New", {}, WhatsNewView},
    {"Backup & Help", "Tips", {}, HelpTipsView},
    {"Backup & Help", "Legal", {}, LegalCopyView},
    {"Backup & Help", "Desktop Search", {}, SpotlightIndexView},
    {"Backup & Help", "Performance", {}, PerformanceBudgetView},
    {"Backup & Help", "Windows", {}, MultiWindowStatusView},
    {"Tools & Automation", "Agent", {}, AgentWorkbenchView},
    {"Tools & Automation", "Agent Log", {}, AgentAuditLogView},
    {"Tools & Automation", "Form Assistant", {}, FormAssistantView},
    {"Tools & Automation", "Page Monitor", {}, PageMonitorView},
    {"Tools & Automation", "Price Watch", {}, PriceWatchView},
    {"Tools & Automation", "Voice", {}, VoiceInterfaceView},
    {"Tools & Automation", "Ask About Screen", {}, ScreenshotAskView},
    {"Tools & Automation", "App Lock", {}, AppLockView},
    {"Tools & Automation", "Import / Export", {}, ImportExportView},
    {"", "Site Data", {}, SiteDataDashboardView},
    {"", "About", {}, AboutView},
    {"", "Buildout", {}, BuildoutView},
};

} // namespace

View SettingsView(AppEnvironment& env) {
    std::vector<Pane> panes;
    for (const auto& entry : entries) {
        panes.push_back({.section = std::string(entry.section),
                         .title = std::string(entry.title),
                         .symbol = entry.symbol,
                         .screen = [&env, screen = entry.screen] { return screen(env); },
                         .identifier = std::string(entry.identifier)});
    }
    return SplitView(std::move(panes), {.title = "Settings", .trailing = [] {
                                            return std::vector{DoneButton().style("suggested-action")};
                                        }});
}

} // namespace Harnwick
