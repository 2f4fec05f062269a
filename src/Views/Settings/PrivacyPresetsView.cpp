#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/UI.h"
#include "Views/Settings/SettingsPanes.h"

namespace Harnwick {

using namespace UI;

namespace {

void confirmApplying(SettingsStore& settings, PrivacyProfile profile) {
    const auto title = "Apply " + profile.name + " and close tabs";
    showAlert({.title = "Start a new privacy session?",
               .message = "Open tabs in all windows and unsaved page forms will close. Temporary cookies and the "
                          "current chat context will be discarded. Saved bookmarks, notes, pages, downloads and "
                          "existing normal-site sign-ins remain. Local-only AI profiles turn off remote AI routing.",
               .buttons = {{.title = "Cancel", .role = AlertButton::Role::cancel},
                           {.title = title,
                            .action = [&settings, profile] { settings.applyPrivacyProfile(profile); },
                            .role = AlertButton::Role::destructive}}});
}

View ProfileToggle(const std::string& title, Binding<PrivacyProfile> profile, bool PrivacyProfile::* flag) {
    return Toggle(title, {[=] { return profile.get().*flag; },
                          [=](bool isOn) {
                              auto edited = profile.get();
                              edited.*flag = isOn;
                              profile.set(std::move(edited));
                          }});
}

View ControlToggle(const SettingsStore::ProfileControl& control, Binding<PrivacyProfile> profile) {
    const std::string name(control.name);
    return Toggle(std::string(control.title), {[=] {
                                                   const auto& controls = profile.get().controls;
                                                   const auto held = controls.find(name);
                                                   return held != controls.end() && held->second;
                                               },
                                               [=](bool isOn) {
                                                   auto edited = profile.get();
                                                   edited.controls[name] = isOn;
                                                   profile.set(std::move(edited));
                                               }});
}

/// Edits a copy; nothing is stored before Save, and saving does not apply the profile.
View PrivacyProfileEditor(SettingsStore& settings, PrivacyProfile initial) {
    const auto profile = makeState(std::move(initial));
    const Binding<std::string> name{[=] { return profile.get().name; },
                                    [=](std::string text) {
                                        auto edited = profile.get();
                                        edited.name = std::move(text);
                                        profile.set(std::move(edited));
                                    }};
    std::vector<View> controls;
    for (const auto& control : SettingsStore::profileControls())
        controls.push_back(ControlToggle(control, profile));
    const auto save = Button("Save",
                             [=, &settings] {
                                 settings.saveCustomPrivacyProfile(profile.get());
                                 dismiss();
                             })
                          .style("suggested-action")
                          .identifier("privacyPreset.save")
                          .enabled([=] { return !Text::isBlank(profile.get().name); });
    return Form("Custom Mode",
                {Section("Profile",
                         {FieldRow("Name, e.g. Shopping", name).identifier("privacyPreset.name"),
                          ProfileToggle("Temporary browsing session", profile, &PrivacyProfile::ephemeral)},
                         "Temporary sessions never restore tabs, save history, chats or AI memory, even if a saving "
                         "control below is enabled. Save library items explicitly."),
                 Section(
                     "Restrictions",
                     {ProfileToggle("Block website scripts", profile, &PrivacyProfile::blockScripts),
                      ProfileToggle("Deny website camera, microphone and location", profile,
                                    &PrivacyProfile::denySitePermissions),
                      ProfileToggle("Randomize supported fingerprinting values", profile,
                                    &PrivacyProfile::fingerprintProtection),
                      ProfileToggle("Require on-device AI", profile, &PrivacyProfile::localAIOnly)},
                     "Turning off on-device-only leaves your existing AI routing unchanged. Remote AI still requires "
                     "separate configuration and authorization."),
                 Section("Controls", {std::move(controls)})})
        .toolbar({DoneButton("Cancel")}, {save});
}

View PresetRow(SettingsStore& settings, const PrivacyProfile& preset) {
    return Row(preset.name, {.subtitle = fmt::format("{}\n{}", preset.subtitle(), preset.detail()),
                             .action = [&settings, preset] { confirmApplying(settings, preset); }})
        .identifier("privacyPreset." + preset.id);
}

View CustomRow(SettingsStore& settings, const PrivacyProfile& profile) {
    const auto edit =
        Button("Edit", [&settings, profile] { showSheet(PrivacyProfileEditor(settings, profile)); }).style("flat");
    return Row(profile.name, {.trailing = {edit}, .lines = 1, .action = [&settings, profile] {
                                  confirmApplying(settings, profile);
                              }});
}

} // namespace

View PrivacyPresetsView(AppEnvironment& env) {
    auto& settings = env.settings;
    const auto endSession = [&settings] {
        confirmApplying(settings, settings.profileSnapshot(*settings.selectedPrivacyProfileID,
                                                           settings.activePrivacyProfileName()));
    };
    const auto create = [&settings] {
        showSheet(PrivacyProfileEditor(settings, settings.profileSnapshot(UUID::generate().string(), "")));
    };
    std::vector<View> presets;
    for (const auto& preset : PrivacyProfile::builtIns())
        presets.push_back(PresetRow(settings, preset));
    return Form(
               "Privacy Presets",
               {Section("",
                        {Value("Active", [&settings] { return settings.activePrivacyProfileName(); })
                             .identifier("privacyPreset.active"),
                         ButtonRow("End temporary session", endSession)
                             .identifier("privacyPreset.end")
                             .visible([&settings] { return *settings.ephemeralBrowsing; })},
                        "Presets apply across this browser’s windows. Applying one closes open tabs and clears the "
                        "current assistant context so the new session uses the correct cookie storage. Previously "
                        "saved data is not erased."),
                Section("Privacy presets", {std::move(presets)}),
                Section("Custom Mode",
                        {ButtonRow("Create named preset", create).identifier("privacyPreset.create"),
                         ForEach([&settings] { return *settings.customPrivacyProfiles; },
                                 [&settings](const PrivacyProfile& profile) { return CustomRow(settings, profile); })},
                        "Save profiles such as Shopping, Banking, Work or Social Media. Custom controls are edited "
                        "before applying them."),
                Section("Protection limits", {},
                        "No preset hides your IP address or guarantees anonymity. Blocking uses WebKit rules and known "
                        "lists; fingerprinting protection reduces some signals. Explicitly saved bookmarks, notes, "
                        "pages and downloaded files remain after a temporary session ends. Research uses the same "
                        "ephemeral protections as Ghost, with local library and AI tools available on request.")})
        .identifier("privacyPreset.list");
}

} // namespace Harnwick
