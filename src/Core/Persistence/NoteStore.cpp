#include "Core/Persistence/NoteStore.h"

#include "Platform/Text/Text.h"

#include <fmt/format.h>

namespace Harnwick {

namespace {

std::string markdownOf(const Note& note) {
    const auto source = note.sourceURLString ? fmt::format("Source: {}\n\n", *note.sourceURLString) : "";
    return fmt::format("# {}\n\n{}{}", note.title, source, note.markdown);
}

} // namespace

NoteStore::NoteStore(RecordStore& store) : notes_(store.table<Note>()) {}

Note NoteStore::create(Draft draft) {
    return notes_.insert({.title = std::move(draft.title),
                          .markdown = std::move(draft.markdown),
                          .sourceURLString = draft.sourceURL ? std::optional(draft.sourceURL->string()) : std::nullopt,
                          .sourceTitle = std::move(draft.sourceTitle),
                          .quote = std::move(draft.quote)});
}

std::vector<Note> NoteStore::all() const {
    return notes_.newestFirst(&Note::updatedAt).all();
}

void NoteStore::remove(const Note& note) {
    notes_.remove(note);
}

void NoteStore::clearAll() {
    notes_.removeAll();
}

std::string NoteStore::exportMarkdown(const std::vector<Note>& notes) {
    return Text::join(mapped(notes, markdownOf), "\n\n---\n\n");
}

} // namespace Harnwick
