#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Retrieval/VectorStore.h"

namespace Harnwick {

class SettingsStore;

/// The on-device index of what the user has chosen to make searchable by meaning. Whatever the settings or privacy
/// forbid is passed over quietly; what is thrown comes from the store or the embedding model.
class RAGEngine {
public:
    struct Document {
        std::string text;
        std::string title;
        std::string urlString;
        /// Such as "note" or "download".
        std::string kind;
    };

    RAGEngine(VectorStore&, EmbeddingProvider&, const SettingsStore&);

    /// Indexes the page's text under its site: neither its address nor its title is kept.
    Task<> ingest(PageContent page, bool isPrivate);
    /// For anything but a page, which must come the other way.
    Task<> ingest(Document document, bool isPrivate);
    /// The same, in place of the chunks with the document's kind, address and title that were stored up to `row`,
    /// which go also when the document stores none.
    Task<> replace(Document document, RowID row);

    /// Up to eight chunks that are related to the query, best first. The caller minds private browsing.
    Task<std::vector<RankedChunk>> searchRanked(std::string query);

private:
    Task<> index(Document, std::function<bool()> isAllowed, std::optional<RowID> replacing = std::nullopt);

    VectorStore& store_;
    EmbeddingProvider& embeddings_;
    const SettingsStore& settings_;
};

/// Blends into each score the share of the query's words that the chunk contains, and orders by the result.
std::vector<RankedChunk> rerank(std::string_view query, std::vector<RankedChunk> hits);

} // namespace Harnwick
