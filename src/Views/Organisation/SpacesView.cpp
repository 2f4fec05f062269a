#include "Platform/UI/UI.h"
#include "Views/Organisation/OrganisationViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

void reload(AppEnvironment& env, const Binding<std::vector<Workspace>>& spaces) {
    try {
        spaces.set(env.workspaces.all());
    } catch (const std::exception&) {
        spaces.set({});
    }
}

View spaceRow(AppEnvironment& env, const Workspace& space) {
    const auto isActive = [&env, id = space.id] { return *env.tabs.currentWorkspaceID == id; };
    const auto lines = VStack(2, {Label(space.name, {.lines = 1}), space.isDefault ? Footnote("Default") : View()});
    return HStack(12, {lines.expandWidth().align(Align::fill, Align::center),
                       Footnote("Active").visible(isActive).align(Align::end, Align::center),
                       Button("Switch", [&env, id = space.id] { env.tabs.switchWorkspace(id); })
                           .spokenAs("Switch to " + space.name)
                           .enabled([isActive] { return !isActive(); })
                           .align(Align::end, Align::center)})
        .margin(8, 12)
        .spokenAs([isActive, spoken = space.name + (space.isDefault ? ", default" : "")] {
            return isActive() ? spoken + ", active" : spoken;
        });
}

} // namespace

View SpacesView(AppEnvironment& env) {
    const auto spaces = makeState<std::vector<Workspace>>();
    const auto name = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto create = [&env, spaces, name, message] {
        try {
            env.workspaces.create(name(), false);
        } catch (const std::exception& error) {
            message.set(error.what());
            return;
        }
        name.set("");
        reload(env, spaces);
    };
    const auto rows = ForEach(spaces, [&env](const Workspace& space) { return spaceRow(env, space); });
    return Form("Spaces",
                {Section("", {FeatureStatusBanner("p2.spaces")}), Section("", {rows}),
                 Section("", {HStack(8, {TextField("New space", name, {.onSubmit = create}).expandWidth(),
                                         Button("Create", create)})
                                  .margin(8, 12),
                              Footnote(message).margin(0, 12)}),
                 Footnote("New tabs join the active space. Private tabs stay out of spaces and are not restored.")
                     .margin(0, 12)})
        .onAppear([&env, spaces] { reload(env, spaces); });
}

} // namespace Harnwick
