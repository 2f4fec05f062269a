#include "Views/PDF/PDFIntelligenceView.h"

#include "Environment/AppEnvironment.h"
#include "Platform/Base/Containers.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Desktop.h"
#include "Platform/UI/UI.h"
#include "Views/Roadmap/FeatureStatusBanner.h"

#include <fmt/format.h>

namespace Harnwick {

using namespace UI;

namespace {

constexpr std::size_t headingsShown = 8;
constexpr std::size_t previewLength = 800;
constexpr auto noText = "This PDF has no text to read; its pages may be pictures of text. Ask About Screen can read "
                        "the text that a page shows.";

/// A document that cannot be read leaves the one on screen as it was, with what was found in it.
Task<> open(AppEnvironment& env, Binding<std::optional<PDFDocumentSummary>> summary, Binding<std::string> found,
            Binding<std::string> message, Binding<bool> reading) {
    const auto file = co_await Desktop::chooseFileToOpen(
        "Open PDF", Desktop::FileType{.name = "PDF documents", .contentType = "application/pdf", .extension = "pdf"});
    if (!file)
        co_return;
    reading.set(true);
    try {
        summary.set(co_await env.library.pdf.read(*file));
        found.set("");
        message.set("");
    } catch (const std::exception& error) {
        message.set(error.what());
    }
    reading.set(false);
}

/// The assistant summarises the whole text in its panel, as privately as the tab or the window is.
void ask(AppEnvironment& env, const PDFDocumentSummary& summary) {
    const auto tab = env.tabs.selectedTab();
    if (!tab)
        return;
    const bool isPrivate = tab->isPrivate || *env.tabs.isPrivateWindow;
    env.startConversationIfNone();
    env.ai.assistant.input.set("Summarize this PDF using only the extracted text.");
    env.showAssistant.set(true);
    env.ai.assistant.run(std::vector{SourcePage{env.library.pdf.pageContent(summary)}}, isPrivate,
                         PageAIAction::summarize);
}

View HeadingRow(const PDFHeading& heading) {
    return Row(heading.text, {.subtitle = fmt::format("Page {}", heading.page), .lines = 1});
}

View DocumentSections(AppEnvironment& env, Binding<std::optional<PDFDocumentSummary>> summary,
                      Binding<std::string> found) {
    const auto query = makeState<std::string>();
    const auto shown = [summary](auto part) {
        return [summary, part] {
            const auto document = summary.get();
            return document ? part(*document) : std::string();
        };
    };
    const auto headings = [summary] {
        const auto& document = summary.get();
        return document ? firstOf(document->headings, headingsShown) : std::vector<PDFHeading>();
    };
    const auto findSection = [&env, summary, query, found] {
        if (const auto& document = summary.get())
            found.set(env.library.pdf.find(query.get(), *document));
    };
    const auto hasText = [summary] {
        const auto& document = summary.get();
        return document && !Text::isBlank(document->text);
    };
    const auto preview = shown(
        [](const PDFDocumentSummary& document) { return std::string(Text::prefix(document.text, previewLength)); });
    return VStack(
        24, {Section("", {Value("File", shown([](const PDFDocumentSummary& document) { return document.filename; })),
                          Value("Pages", shown([](const PDFDocumentSummary& document) {
                                    return std::to_string(document.pageCount);
                                }))}),
             Section("Headings", {ForEach(headings, HeadingRow)}),
             Section("", {Footnote(preview, {.isSelectable = true}).visible(hasText),
                          // Nothing to find or to ask about: the assistant would only find no passages.
                          HStack(8, {Icon(Symbol("info.circle")).style("dim-label").align(Align::center, Align::start),
                                     Label(noText)})
                              .margin(8, 12)
                              .visible([hasText] { return !hasText(); }),
                          HStack(8, {TextField("Find a section", query, {.onSubmit = findSection}).expandWidth(),
                                     Button("Find in PDF", findSection)})
                              .visible(hasText),
                          Footnote(found, {.isSelectable = true}).visible([found] { return !found.get().empty(); }),
                          Button("Ask local AI about this PDF",
                                 [&env, summary] {
                                     if (const auto& document = summary.get())
                                         ask(env, *document);
                                 })
                              .align(Align::start)
                              .visible(hasText)})});
}

} // namespace

View PDFIntelligenceView(AppEnvironment& env) {
    const auto summary = makeState<std::optional<PDFDocumentSummary>>();
    const auto found = makeState<std::string>();
    const auto message = makeState<std::string>();
    const auto reading = makeState<bool>(false);
    // Reading ends with the screen, and a document read for a closed screen is dropped.
    const auto tasks = makeTasks();
    const auto choose = [&env, tasks, summary, found, message, reading] {
        tasks->replace(open(env, summary, found, message, reading));
    };
    return Form("PDF AI",
                {FeatureStatusBanner("p2.pdf"),
                 Section("", {HStack(8, {Button("Open PDF", choose).enabled([reading] { return !reading.get(); }),
                                         Spinner().visible([reading] { return reading.get(); }),
                                         Footnote([reading] { return reading.get() ? "Reading the PDF…" : ""; })})}),
                 When([summary] { return summary.get().has_value(); },
                      [&env, summary, found] { return DocumentSections(env, summary, found); }),
                 Label(message, {.isSelectable = true}).style("caption dim-label").visible([message] {
                     return !message.get().empty();
                 })})
        .keep(tasks);
}

} // namespace Harnwick
