#pragma once

#include "Core/Persistence/NoteStore.h"
#include "Core/Persistence/RecordStore.h"
#include "Platform/Observation/Observable.h"

namespace Harnwick {

class TabManager;

/// Takes in the pages that other programs shared with the browser, and carries each out as a note or as a
/// question about the page.
class ShareInboxService {
public:
    /// What carrying an item out needs of the window.
    struct Window {
        TabManager& tabs;
        Observable<bool>& showNotes;
        Observable<bool>& showAssistant;
        /// The assistant's composer, which is filled in and left for the user to send.
        Observable<std::string>& assistantInput;
    };

    ShareInboxService(RecordStore& store, NoteStore& notes) : items_(store.table<SharedInboxItem>()), notes_(notes) {}

    /// Moves each file of the inbox into a row, oldest first, and deletes it; a file that holds no web address is
    /// only deleted. Stops at the first failure, which leaves that file and the later ones for the next time.
    std::vector<SharedInboxItem> importPendingFiles();
    /// Throws when the address is not that of a web page.
    SharedInboxItem enqueue(const URL& url, std::string title, std::string_view destination);
    /// A note that opens the notes, or the page in a new tab with a question about it ready in the assistant. Once
    /// only: an item that was carried out is left alone.
    void consume(const SharedInboxItem& item, const Window& window);

private:
    Table<SharedInboxItem> items_;
    NoteStore& notes_;
};

} // namespace Harnwick
