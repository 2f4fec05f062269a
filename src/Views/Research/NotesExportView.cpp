#include "Platform/Storage/Files.h"
#include "Platform/UI/UI.h"
#include "Views/Research/ResearchViews.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

namespace Harnwick {

using namespace UI;

namespace {

struct ExportState {
    Binding<std::string> markdown = makeState<std::string>();
    Binding<std::string> json = makeState<std::string>();
    Binding<std::string> message = makeState<std::string>();
};

void exportNotes(AppEnvironment& env, const ExportState& state) {
    try {
        state.markdown.set(env.research.notesExport.markdown());
        state.json.set(env.research.notesExport.json());
        state.message.set(state.markdown.get().empty() ? "No notes yet." : "");
    } catch (const std::exception& error) {
        state.message.set(error.what());
    }
}

Task<> save(std::string markdown, Binding<std::string> message) {
    const auto file = co_await Desktop::chooseFileToSave("Notes.md");
    if (!file)
        co_return;
    try {
        Files::write(*file, markdown);
    } catch (const std::exception& error) {
        message.set(error.what());
    }
}

} // namespace

View NotesExportView(AppEnvironment& env) {
    const ExportState state;
    const auto tasks = makeTasks();
    const auto hasMarkdown = [state] { return !state.markdown.get().empty(); };
    const auto actions = HStack(8, {Button("Copy Markdown", Symbol("doc.on.doc"),
                                           [state] {
                                               Desktop::copyText(state.markdown.get());
                                               showToast("Markdown copied.");
                                           }),
                                    Button("Save Markdown…", Symbol("square.and.arrow.down"), [state, tasks] {
                                        tasks->spawn(save(state.markdown.get(), state.message));
                                    })});
    return Form("Export Notes",
                {Section("", {FeatureStatusBanner("p2.notes")}),
                 Section("", {VStack(12, {Button("Export notes as Markdown", [&env, state] { exportNotes(env, state); })
                                              .style("suggested-action")
                                              .align(Align::start),
                                          actions.visible(hasMarkdown)})
                                  .margin(12)}),
                 ErrorText(state.message).margin(0, 12),
                 Label(state.markdown, {.isSelectable = true}).margin(0, 12).visible(hasMarkdown),
                 Footnote(state.json, {.isSelectable = true}).style("monospace").margin(0, 12)})
        .keep(tasks);
}

} // namespace Harnwick
