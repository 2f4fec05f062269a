#pragma once

#include "Core/Persistence/RecordStore.h"
#include "Features/Retrieval/EmbeddingProvider.h"
#include "Platform/Async/Concurrent.h"

#include <unordered_set>

namespace Harnwick {

struct RankedChunk {
    EmbeddingChunk chunk;
    float score = 0;

    bool operator==(const RankedChunk&) const = default;
};

/// Over the components that both have; 0 when either has no direction.
float cosineSimilarity(std::span<const float> a, std::span<const float> b);

/// What the chunks of one indexed item share.
struct ChunkSource {
    std::string kind;
    std::string urlString;
    std::string title;
};

/// Keeps chunks in the local store and finds those nearest to a vector. The process needs only one.
///
/// The first search reads a sketch of every vector into memory, a byte for each component, in steps short enough for
/// the window to stay responsive. A search ranks the sketches on another thread and reads only the best records.
class VectorStore : Pinned {
public:
    explicit VectorStore(RecordStore& store);

    /// Saves all of the chunks or, when it throws, none.
    void upsert(const std::vector<EmbeddingChunk>& chunks);
    /// In one transaction: deletes the chunks of `source` that were stored up to `row`, and saves `chunks`. The
    /// deleted text stays on the disk until the next `removeKind`.
    void replace(const ChunkSource& source, RowID row, const std::vector<EmbeddingChunk>& chunks);
    /// Deletes the chunks of a kind that were stored up to `row`, and erases all that was deleted from the disk.
    void removeKind(std::string_view kind, RowID row);
    /// The last chunk stored so far, or 0.
    RowID lastRow() const;
    /// Whether another model than `model` embedded any chunk. Reads one row: those of an earlier model precede every
    /// chunk of a later one, since a chunk embedded again is stored after the last.
    bool holdsAnotherModel(std::string_view model) const;
    /// How many chunks are stored, whatever embedded them.
    std::size_t count() const;
    /// How many of the chunks another model than `model` embedded. Reads them all.
    std::size_t countEmbeddedOtherThan(std::string_view model) const;
    /// Up to `limit` chunks in the order that they were stored, from just after `after` up to `upTo`, and of those the
    /// ones that another model than `model` embedded. The first is the last row read, or `after` when none is left.
    std::pair<RowID, std::vector<EmbeddingChunk>> embeddedOtherThan(std::string_view model, RowID after, RowID upTo,
                                                                    std::size_t limit) const;
    /// In one transaction, each chunk in place of the stored one of its row, as a new chunk after the last. A chunk
    /// whose row is gone in the meantime is left out. Returns how many were stored.
    std::size_t restore(const std::vector<EmbeddingChunk>& chunks);
    /// The chunks embedded by `model` that are most similar to `query`, best first.
    Task<std::vector<RankedChunk>> search(Embedding query, std::string model, std::size_t limit);
    void clearAll();
    /// How often `clearAll` was called.
    std::size_t clearings() const { return clearings_; }

private:
    class Sketches;

    /// What has been read of the table.
    struct Cache {
        std::string model;
        std::vector<std::shared_ptr<const Sketches>> blocks;
        std::size_t rowCount = 0;
        RowID lastRow{};
        std::optional<std::uint64_t> revision;
        /// Rows that this object deleted after they were read: they are passed over rather than read again.
        std::unordered_set<RowID> deleted;
    };

    Task<> bringCacheUpToDate(std::string model);
    bool wereCachedRowsDeleted() const;
    /// Deletes those of the rows that were stored up to `row`, and keeps the cache in step.
    void remove(const Rows<EmbeddingChunk>& rows, RowID row);

    RecordStore& store_;
    Table<EmbeddingChunk> chunks_;
    Cache cache_;
    std::size_t clearings_ = 0;
    AsyncMutex reading_;
};

} // namespace Harnwick
