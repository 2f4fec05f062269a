#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Retrieval/EmbeddingProvider.h"
#include "Platform/Async/Concurrent.h"
#include "Platform/Observation/Observable.h"

#include <functional>
#include <optional>

namespace Harnwick {

/// A passage of a page, as cut from its text.
struct PageExcerpt {
    /// At most 500 characters, untrimmed.
    std::string text;
    float score = 0;

    bool operator==(const PageExcerpt&) const = default;
};

/// Finds the passages of one page that answer a query by meaning, on the device: each is scored by the larger of its
/// embedding's similarity to the query's and the share of the query's words that it holds, and one that holds the
/// query itself scores at least 0.55. Without the embedding model the words decide alone.
///
/// The work runs on other threads. A page's passages do not depend on the query: their vectors are read once, in page
/// order, and kept for the last page, so that another query on the same text embeds only itself.
class SemanticPageSearchService {
public:
    static constexpr std::size_t passageLength = 420;
    static constexpr std::size_t passageOverlap = 60;
    static constexpr std::size_t mostExcerpts = 8;

    /// How far the passages of the page last asked for are read.
    struct Reading {
        std::size_t read = 0;
        std::size_t total = 0;
        /// Stopped by `stopReading` before the end.
        bool isStopped = false;

        bool isDone() const { return read == total; }
        bool operator==(const Reading&) const = default;
    };

    explicit SemanticPageSearchService(EmbeddingProvider& = sentenceEmbeddings());

    /// Reads the passages of the page that are not read yet, so that a query finds them ready: the screen reads them
    /// while a person types. Ends when all are read; cancelled, it keeps what it read. Throws what the model throws.
    Task<> read(PageContent page);
    /// Stops each reading of the page after the passages that it is embedding now. A later `ranked` reads on.
    void stopReading();
    Observable<Reading> reading;

    /// Up to eight excerpts, best first, with ties in page order. None for a query of fewer than two characters, once
    /// trimmed, or a page without text. The page's text is its reader text, or else its paragraphs, a line each.
    /// While passages are still to be read, `soFar` is given the excerpts as they stand after each part, every one of
    /// them a passage of the page with its score by what is read: a passage that is not read yet is scored by its
    /// words alone, which its meaning can only raise. Once reading is stopped, the words decide for the rest.
    Task<std::vector<PageExcerpt>> ranked(std::string query, PageContent page,
                                          std::function<void(std::vector<PageExcerpt>)> soFar = {});

    /// What the find bar looks for to show an excerpt: its first line that is not blank, up to 80 characters. Find
    /// on page never matches across a paragraph break.
    static std::string findText(std::string_view excerpt);
    /// The find text, then ever shorter starts of it, a word less each, down to two words. The page text puts spaces
    /// between inline elements where the page itself may have none ("Corporation . [2]"), and find on page then
    /// matches only the part before them.
    static std::vector<std::string> findTexts(std::string_view excerpt);

    /// The share of the query's words of three or more characters that the text holds, ignoring case.
    static double lexicalOverlap(std::string_view query, std::string_view text);

private:
    struct PageVectors {
        std::string text;
        std::vector<std::string> passages;
        /// One for each passage that is read, in page order; empty for a blank one.
        std::vector<Embedding> vectors;
        bool isStopped = false;
        /// One part is read at a time, whoever asks for it.
        AsyncMutex turns;
    };

    /// Thrown by a step that resumes after the service is gone: the screen's tasks may outlive the window's services.
    struct Ended : std::exception {};

    Task<std::shared_ptr<PageVectors>> vectorsOf(const PageContent& page);
    /// Reads the next part of the passages; false when there is nothing more to read. Given how many passages its
    /// caller saw read, it reads nothing when another reading read more while it waited its turn, so that the caller
    /// shows that part before it asks for the next.
    Task<bool> readNext(std::shared_ptr<PageVectors> page, std::optional<std::size_t> seen = {});
    void tell(const PageVectors& page);

    EmbeddingProvider& embeddings_;
    std::shared_ptr<PageVectors> last_;
    /// Ends with the service, so that its tasks know.
    std::shared_ptr<int> life_ = std::make_shared<int>();
};

} // namespace Harnwick
