#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"

namespace Harnwick {

class ResearchEngine;

/// The plain export of the library.
struct ExportBundle {
    /// Pretty-printed, with sorted keys.
    std::string json;
    /// Every note, as `NoteStore::exportMarkdown` writes them.
    std::string notesMarkdown;
};

/// One window's unencrypted export of bookmarks, recent chats, research and watched pages, and the import of
/// bookmarks from a document of the same shape.
class ImportExportService : Pinned {
public:
    ImportExportService(RecordStore& store, NoteStore& notes, BookmarkStore& bookmarks,
                        ConversationStore& conversations, ResearchEngine& research);

    ExportBundle exportAll() const;
    /// Adds the bookmarks with a web address and returns the sentence for the user; a bookmark that is there
    /// already is counted too. Throws a sentence when the data is no JSON object.
    std::string importJSON(std::string_view data);

private:
    RecordStore& store_;
    NoteStore& notes_;
    BookmarkStore& bookmarks_;
    ConversationStore& conversations_;
    ResearchEngine& research_;
};

} // namespace Harnwick
