#include "Core/Security/URLValidator.h"
#include "Environment/AppEnvironment.h"
#include "Platform/Text/Text.h"
#include "Platform/UI/Presentation.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

/// More than this of a selection makes the question hard to read; the page still holds all of it.
constexpr std::size_t mostQuoted = 280;
constexpr std::string_view briefly = " (answer briefly and say if you are unsure)";

std::string_view labelOf(SelectionMenuItem item) {
    // The button's own title would ask the assistant to ask.
    return item == SelectionMenuItem::ask ? "What does this mean" : titleOf(item);
}

std::optional<PageAIAction> actionOf(SelectionMenuItem item) {
    switch (item) {
    case SelectionMenuItem::ask: return PageAIAction::askAboutPage;
    case SelectionMenuItem::explain: return PageAIAction::explain;
    case SelectionMenuItem::summarize: return PageAIAction::summarize;
    case SelectionMenuItem::translate: return PageAIAction::translate;
    case SelectionMenuItem::define: return PageAIAction::explainSimply;
    case SelectionMenuItem::factCheck: return PageAIAction::verifyClaims;
    case SelectionMenuItem::saveNote: return std::nullopt;
    }
    return std::nullopt;
}

std::string question(std::string_view selection, SelectionMenuItem item) {
    const auto quoted = Text::isLongerThan(selection, mostQuoted)
                            ? std::string(Text::trim(Text::prefix(selection, mostQuoted), Text::isSpace)) + "…"
                            : std::string(selection);
    return fmt::format("{}: “{}”", labelOf(item), quoted);
}

/// The site, without the page's address, as everything that the browser keeps unasked.
void fileQuote(NoteStore& notes, const std::string& selection, const std::optional<URL>& site) {
    try {
        notes.create({.title = "Quote",
                      .markdown = "> " + selection,
                      .sourceURL = site,
                      .sourceTitle = site ? std::optional(site->host()) : std::nullopt,
                      .quote = selection});
        UI::showToast("Saved as a note", "notes");
    } catch (const std::exception&) {
        UI::showToast("The note could not be saved.", "notes");
    }
}

} // namespace

void AppEnvironment::askAboutSelection(std::string_view text, SelectionMenuItem item) {
    const auto selection = SelectionAI::normalized(text);
    const auto tab = tabs.selectedTab();
    if (!selection || !tab)
        return;
    const auto site = URLValidator::automaticSite(*tab->url);
    if (item == SelectionMenuItem::saveNote)
        return fileQuote(notes, *selection, site);

    const bool isPrivate = tab->isPrivate || *tabs.isPrivateWindow;
    startConversationIfNone();
    showAssistant.set(true);
    if (Text::count(*selection) < SelectionAI::evidenceMinimumLength) {
        // Too little to check an answer against: the model answers from what it knows, and says so.
        ai.assistant.input.set(question(*selection, item) + std::string(briefly));
        ai.assistant.run(std::vector<SourcePage>{}, isPrivate);
        return;
    }
    ai.assistant.input.set(question(*selection, item));
    PageContent page{.title = site ? site->host() : "Selection",
                     .url = site.value_or(URL("about:blank")),
                     .readerText = *selection,
                     .selectedText = *selection};
    ai.assistant.run(std::vector{SourcePage{std::move(page), tab->id}}, isPrivate, actionOf(item));
}

} // namespace Harnwick
