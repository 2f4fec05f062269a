#pragma once

#include "Core/Persistence/RecordStore.h"

namespace Harnwick {

/// The notes of the library.
class NoteStore {
public:
    struct Draft {
        std::string title;
        std::string markdown;
        std::optional<URL> sourceURL;
        std::optional<std::string> sourceTitle;
        std::optional<std::string> quote;
    };

    explicit NoteStore(RecordStore& store);

    Note create(Draft draft);
    /// Newest first.
    std::vector<Note> all() const;
    void remove(const Note& note);
    void clearAll();

    /// One document, with a rule between the notes.
    static std::string exportMarkdown(const std::vector<Note>& notes);

private:
    Table<Note> notes_;
};

} // namespace Harnwick
