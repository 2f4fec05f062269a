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
