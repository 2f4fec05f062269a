#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Retrieval/EmbeddingProvider.h"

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
/// The work runs on other threads. The vectors of the last page's passages are kept, so that another query on the
/// same text embeds only itself.
class SemanticPageSearchService {
public:
    static constexpr std::size_t passageLength = 420;
    static constexpr std::size_t passageOverlap = 60;
    static constexpr std::size_t mostExcerpts = 8;

    explicit SemanticPageSearchService(EmbeddingProvider& = sentenceEmbeddings());

    /// Up to eight excerpts, best first, with ties in page order. None for a query of fewer than two characters, once
    /// trimmed, or a page without text. The page's text is its reader text, or else its paragraphs, a line each.
    Task<std::vector<PageExcerpt>> ranked(std::string query, PageContent page);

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
        /// One for each passage; empty for a blank one.
        std::vector<Embedding> passages;
    };

    EmbeddingProvider& embeddings_;
    std::shared_ptr<const PageVectors> last_;
};

} // namespace Harnwick
