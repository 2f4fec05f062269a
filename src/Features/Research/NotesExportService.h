#pragma once

#include "Core/Persistence/NoteStore.h"

namespace Harnwick {

/// Every note of the library as one Markdown text or one JSON text. The store's failures are thrown.
class NotesExportService {
public:
    explicit NotesExportService(NoteStore& notes) : notes_(notes) {}

    /// The empty text without notes.
    std::string markdown() const;
    /// An array of {"markdown", "quote", "source", "title"}, newest note first; absent texts are empty.
    std::string json() const;

private:
    NoteStore& notes_;
};

} // namespace Harnwick
