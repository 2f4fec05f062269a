#include "Views/Settings/SettingsView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/UI/UI.h"
#include "Views/AIModels/ModelsSettingsView.h"
#include "Views/AIModels/PrivateAIServerView.h"
#include "Views/LibraryIndex/LibraryIndexViews.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/PDF/PDFIntelligenceView.h"
#include "Views/Roadmap/PhaseRoadmapView.h"
#include "Views/ScreenText/ScreenshotAskView.h"
#include "Views/Settings/SettingsPanes.h"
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

// In the order in which they are listed; add a screen with one line.
constexpr Entry entries[] = {
    {"", "General", Symbol("gearshape"), GeneralSettingsView},
    {"", "Search", Symbol("magnifyingglass"), SearchSettingsView},
    {"", "AI", Symbol("sparkles"), AISettingsView},
    {"", "Local Models", Symbol("cpu"), ModelsSettingsView},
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
    {"Research & Library", "Collections", {}, CollectionsView},
    {"Research & Library", "Saved Pages", {}, SavedPagesView},
    {"Research & Library", "Private AI Server", {}, PrivateAIServerView},
    {"Assistant", "Semantic Find", {}, SemanticPageSearchView},
    {"Assistant", "Library Index", {}, LibraryIndexView},
    {"Tools & Automation", "Ask About Screen", {}, ScreenshotAskView},
    {"Tools & Automation", "Voice", {}, VoiceInterfaceView},
    {"", "Site Data", {}, SiteDataDashboardView},
    {"", "Buildout", {}, [](AppEnvironment&) { return PhaseRoadmapView(); }},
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
