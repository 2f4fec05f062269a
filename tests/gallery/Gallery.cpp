// The kit's controls in one window, to look at in each appearance and to drive from tests.

#include "Platform/UI/Application.h"
#include "Platform/UI/UI.h"
#include "Platform/UI/Window.h"
#include "Views/Shared/Appearance.h"
#include "Views/Shared/MarkdownText.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using namespace UI;

struct Model {
    Observable<AppearanceMode> mode;
    Observable<AccentChoice> accent;
    Observable<bool> isOn = true;
    Observable<bool> showsSheet;
    Observable<double> level = 0.4;
    Observable<int> count = 2;
    Observable<std::string> text;
    Observable<std::string> lastEvent;

    Action reporting(const char* event) {
        return [this, event] { lastEvent.set(event); };
    }
};

View LongList(Model& model) {
    const auto choose = [&](std::size_t index) {
        model.lastEvent.set(fmt::format("Chose {}", index));
        dismiss();
    };
    const auto row = [](std::size_t index) {
        return Row(fmt::format("Item {}", index),
                   {.subtitle = "<b>Plain</b> & short", .symbol = Symbol("globe"), .lines = 1});
    };
    return VirtualList("Items", [=] { return ListRows{.count = 100'000, .build = row, .activate = choose}; })
        .title("Items");
}

View Panes(Model& model) {
    const auto pane = [&model](const char* title) {
        return [&model, title] {
            return Form(title, {Section("", {Toggle("Block ads", model.isOn),
                                             Link("Open list", [&model] { return LongList(model); })})});
        };
    };
    return SplitView({{.title = "First", .symbol = Symbol("gearshape"), .screen = pane("First")},
                      {.title = "Second", .symbol = Symbol("hand.raised"), .screen = pane("Second")},
                      {.section = "More", .title = "Third", .screen = pane("Third")}},
                     {.title = "Panes", .trailing = [] { return std::vector{DoneButton()}; }});
}

View Rows(Model& model) {
    return Form("Rows",
                {
                    Section("Appearance", {Row("Mode", {.trailing = {Segmented("Mode", choicesOf(model.mode))}}),
                                           Picker("Accent", choicesOf(model.accent))}),
                    Section("Data & <Storage>",
                            {
                                Toggle("Block ads", model.isOn, "With a subtitle"),
                                SliderRow("Level", model.level, {}, [&] { return fmt::format("{}", *model.level); }),
                                Stepper([&] { return fmt::format("Count: {}", *model.count); }, model.count, {1, 3, 1}),
                                FieldRow("Name", model.text),
                                Disclosure("More", {Value("Hidden", "until opened")}),
                                ButtonRow("Show sheet", [&] { model.showsSheet.set(true); }),
                                ButtonRow("Show panes", [&] { showSheet(Panes(model), {720, 520}); }),
                                ButtonRow("Erase",
                                          [&] {
                                              showAlert(confirmation("Erase it?", "This cannot be undone.", "Erase all",
                                                                     model.reporting("Erased")));
                                          })
                                    .style("destructive"),
                            },
                            "A footer."),
                });
}

View Controls(Model& model) {
    return Scroll(VStack(18,
                         {
                             StartPageBackground(NimbrelMark(88).margin(24)).style("card").expandHeight(false),
                             Wrap(12, {Button("Continue", {}).style("prominent"), Button("Skip", {}).style("plain"),
                                       Button("Ask AI", Symbol("sparkles"), {}).style("chip").centered(),
                                       Label("Local").style("badge accent").centered(),
                                       MenuButton("Menu",
                                                  [&] {
                                                      return Menu{{.title = "First_item",
                                                                   .action = model.reporting("Chose from menu")}};
                                                  })}),
                             SearchField("Search", model.text),
                             TextEditor("Ask about this page", model.text, 1, 5),
                             ProgressBar(model.level),
                             MarkdownText(
                                 "## Heading\n- **Bold**, *italic*, `code` and a [link](file:///etc/passwd)\n> Quoted",
                                 [&](std::string address) { model.lastEvent.set(std::move(address)); }),
                             Section("", {Value("Last event", model.lastEvent)}),
                         })
                      .margin(24))
        .title("Controls");
}

View Gallery(Model& model) {
    const auto sheet = [&] {
        return Form("Sheet", {Section("", {Link("Open list", [&] { return LongList(model); })})});
    };
    return HStack(0, {Panel(Rows(model)).width(560), Divider(), NavigationStack(Controls(model))})
        .sheet(model.showsSheet, sheet);
}

} // namespace
} // namespace Harnwick

int main(int argc, char** argv) {
    using namespace Harnwick;
    Model model;
    Subscription appearance;
    std::optional<UI::Window> window;
    const auto quit = [&] {
        window.reset();
        UI::Application::quit();
    };
    const auto start = [&] {
        appearance = applyAppearance([&] { return Appearance{.mode = *model.mode, .accent = *model.accent}; });
        window.emplace(UI::Size{1100, 760}, UI::Size{}, quit).setContent(Gallery(model));
    };
    return UI::Application::run(
        "app.harnwick.Harnwick", "Gallery", argc, argv,
        {.started = start, .opened = [&](const auto&, const auto&) { window->present(); }, .askedToQuit = quit});
}
