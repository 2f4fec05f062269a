#pragma once

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/ConversationStore.h"
#include "Core/Persistence/NoteStore.h"
#include "Features/Downloads/DownloadManager.h"
#include "Features/Retrieval/RAGEngine.h"
#include "Features/Retrieval/ResearchEngine.h"

namespace Harnwick {

/// Puts the user's bookmarks, notes, chats, downloaded files and research into the on-device index, so that they are
/// found by meaning, and searches it. It keeps nothing between runs: each reads the stores afresh.
///
/// A run stands each item in place of what an earlier run stored for it, and at its end takes out what no item
/// matched any more, source by source, so that a deleted note is not found again.
class LibraryIndexService {
public:
    /// The text of a PDF, empty when it has none. Throws when the file cannot be read as a PDF.
    using PDFReader = std::function<Task<std::string>(Path)>;

    struct Services {
        RAGEngine& rag;
        VectorStore& vectors;
        const SettingsStore& settings;
        const BookmarkStore& bookmarks;
        const NoteStore& notes;
        const ConversationStore& conversations;
        const DownloadManager& downloads;
        const ResearchEngine& research;
        /// Without one, a PDF stands under its file name.
        PDFReader readPDF = {};
    };

    /// The chats and downloaded files that a run reads, newest first.
    static constexpr std::size_t mostChats = 40;
    static constexpr std::size_t mostDownloads = 30;
    /// Of a text file, in characters.
    static constexpr std::size_t longestText = 20'000;

    explicit LibraryIndexService(Services);

    /// Indexes the whole library once and returns how many items it handed to the index, also those that stored
    /// nothing. Private browsing, and embeddings turned off, index nothing and return 0. One run at a time in the
    /// process: a second waits for the first. Throws what the index throws, such as a missing model; what was
    /// indexed before that stays.
    Task<std::size_t> ingestLibrary(bool isPrivate);

    /// The chunks of the whole index that are nearest to the query, best first; none while embeddings are off.
    Task<std::vector<RankedChunk>> search(std::string query);

    /// The text that stands for a downloaded file: a PDF's text, the start of a text file, or else its name. Reads
    /// on a worker thread.
    Task<std::string> downloadText(DownloadRecord record) const;

private:
    struct Item {
        std::string text;
        std::string title;
        std::string urlString;
        bool titleStandsAlone = false;
    };

    /// In place of what was stored for the same item up to `replacing`.
    Task<> handOver(std::string kind, Item item, RowID replacing);

    Services services_;
};

} // namespace Harnwick
