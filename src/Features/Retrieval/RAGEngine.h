#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Retrieval/VectorStore.h"
#include "Platform/Observation/Observable.h"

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
        /// The title is embedded on its own as well, for a title that sums its item up whatever the text under it
        /// says: a search finds the item by the title's meaning or by the text's.
        bool titleStandsAlone = false;
    };

    /// How far embedding the stored chunks again with the installed model has come, of all the chunks of the store:
    /// those that an earlier run, or the indexing since, stored with that model count as done.
    struct ModelChange {
        std::size_t done = 0;
        std::size_t total = 0;
        /// Why the update stopped before the end, as the store or the model said it. The chunks that are left keep
        /// the earlier model's vectors until a later run goes on.
        std::optional<std::string> stopReason;

        bool operator==(const ModelChange&) const = default;
    };

    RAGEngine(VectorStore&, EmbeddingProvider&, const SettingsStore&);

    /// Runs that replace stored chunks take turns in the process, so that none stores a chunk twice.
    static AsyncMutex& runs();
    /// Of the process: the update that `reembedStored` is making, or the last one when it stopped on a failure;
    /// none while there is none.
    static Observable<std::optional<ModelChange>>& modelChange();

    /// Embeds each stored chunk that another model embedded again from its text, a few at a time, each in place of
    /// the old one, and returns how many it stored. A chunk keeps its old vector until its new one is stored, so
    /// nothing is lost when the model fails or the program ends; the next run goes on from there. Throws what the
    /// model throws.
    Task<std::size_t> reembedStored();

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
