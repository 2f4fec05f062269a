#include "Features/Retrieval/VectorStore.h"

#include "Platform/Async/Background.h"

#include <cmath>
#include <numeric>

namespace Harnwick {

namespace {

/// Reading this many takes a few milliseconds.
constexpr std::size_t rowsPerStep = 512;
/// Sketches are a little off, so more records are read than were asked for, and the exact scores decide.
constexpr std::size_t candidatesPerResult = 4;

struct Candidate {
    float score;
    RowID row;
};

/// A vector's direction, rounded to bytes.
struct Sketch {
    explicit Sketch(std::span<const float> vector) : components(vector.size()) {
        float largest = 0;
        for (const float value : vector)
            largest = std::max(largest, std::abs(value));
        if (!std::isnormal(largest) || std::ranges::any_of(vector, [](float value) { return std::isnan(value); }))
            return;
        std::ranges::transform(vector, components.begin(), [&](float value) {
            return static_cast<std::int8_t>(value / largest * 127 + std::copysign(0.5F, value));
        });
        inverseLength = 1 / std::sqrt(static_cast<float>(dot(*this)));
    }

    int dot(const Sketch& other) const {
        const auto shared = std::min(std::ssize(components), std::ssize(other.components));
        return std::inner_product(components.begin(), components.begin() + shared, other.components.begin(), 0);
    }

    float similarity(const Sketch& other) const {
        return static_cast<float>(dot(other)) * inverseLength * other.inverseLength;
    }

    std::vector<std::int8_t> components;
    float inverseLength = 0;
};

template <typename Scored>
void keepBest(std::vector<Scored>& items, std::size_t count, auto rowOf) {
    const auto end = items.begin() + static_cast<std::ptrdiff_t>(std::min(count, items.size()));
    std::ranges::partial_sort(items, end, {}, [&](const Scored& item) { return std::pair(-item.score, rowOf(item)); });
    items.erase(end, items.end());
}

} // namespace

/// Never changes once it is made, so that another thread can read it.
class VectorStore::Sketches {
public:
    Sketches(const std::vector<EmbeddingChunk>& chunks, std::string_view model) {
        for (const auto& chunk : chunks) {
            if (chunk.embeddingModel == model)
                entries_.emplace_back(chunk.rowID, chunk.embedding);
        }
    }

    void score(const Sketch& query, std::vector<Candidate>& candidates) const {
        for (const auto& [row, sketch] : entries_)
            candidates.push_back({query.similarity(sketch), row});
    }

private:
    std::vector<std::pair<RowID, Sketch>> entries_;
};

float cosineSimilarity(std::span<const float> a, std::span<const float> b) {
    const auto shared = std::min(std::ssize(a), std::ssize(b));
    const auto dot = [&](auto x, auto y) { return std::inner_product(x.begin(), x.begin() + shared, y.begin(), 0.0); };
    const double similarity = dot(a, b) / std::sqrt(dot(a, a) * dot(b, b));
    return std::isfinite(similarity) ? static_cast<float>(similarity) : 0;
}

VectorStore::VectorStore(RecordStore& store) : store_(store), chunks_(store.table<EmbeddingChunk>()) {}

void VectorStore::upsert(const std::vector<EmbeddingChunk>& chunks) {
    store_.transaction([&] {
        for (const auto& chunk : chunks)
            chunks_.insert(chunk);
    });
}

void VectorStore::replace(const ChunkSource& source, RowID row, const std::vector<EmbeddingChunk>& chunks) {
    store_.transaction([&] {
        remove(chunks_.where(&EmbeddingChunk::kind, source.kind)
                   .where(&EmbeddingChunk::sourceURLString, source.urlString)
                   .where(&EmbeddingChunk::pageTitle, source.title),
               row);
        for (const auto& chunk : chunks)
            chunks_.insert(chunk);
    });
}

void VectorStore::removeKind(std::string_view kind, RowID row) {
    store_.transaction([&] { remove(chunks_.where(&EmbeddingChunk::kind, std::string(kind)), row); });
    chunks_.eraseDeletedRows();
}

RowID VectorStore::lastRow() const {
    const auto last = chunks_.orderedBy(&EmbeddingChunk::rowID, SortOrder::descending).first();
    return last ? last->rowID : RowID{};
}

bool VectorStore::holdsAnotherModel(std::string_view model) const {
    const auto first = chunks_.first();
    return first && first->embeddingModel != model;
}

std::size_t VectorStore::count() const {
    return chunks_.count();
}

std::size_t VectorStore::countEmbeddedOtherThan(std::string_view model) const {
    return chunks_.count() - chunks_.where(&EmbeddingChunk::embeddingModel, std::string(model)).count();
}

std::pair<RowID, std::vector<EmbeddingChunk>> VectorStore::embeddedOtherThan(std::string_view model, RowID after,
                                                                             RowID upTo, std::size_t limit) const {
    auto rows = chunks_.after(after).upTo(upTo).limit(limit).all();
    const auto last = rows.empty() ? after : rows.back().rowID;
    std::erase_if(rows, [&](const EmbeddingChunk& chunk) { return chunk.embeddingModel == model; });
    return {last, std::move(rows)};
}

std::size_t VectorStore::restore(const std::vector<EmbeddingChunk>& chunks) {
    std::size_t count = 0;
    store_.transaction([&] {
        for (auto chunk : chunks) {
            const auto row = chunk.rowID;
            const auto one = chunks_.after(RowID(static_cast<std::int64_t>(row) - 1)).upTo(row);
            if (one.isEmpty())
                continue;
            remove(one, row);
            chunk.rowID = {};
            chunks_.insert(chunk);
            ++count;
        }
    });
    return count;
}

void VectorStore::remove(const Rows<EmbeddingChunk>& rows, RowID row) {
    // Sketches are read in the order of the rows, so those up to the last one read are in the cache.
    rows.upTo(std::min(row, cache_.lastRow)).forEach([&](const EmbeddingChunk& chunk) {
        if (cache_.deleted.insert(chunk.rowID).second)
            --cache_.rowCount;
    });
    rows.upTo(row).removeAllKeepingOnDisk();
}

Task<std::vector<RankedChunk>> VectorStore::search(Embedding query, std::string model, std::size_t limit) {
    co_await bringCacheUpToDate(std::move(model));
    // Deleted rows may be among the best, so as many more are taken.
    const auto wanted = limit * candidatesPerResult + cache_.deleted.size();
    const auto candidates = co_await background([blocks = cache_.blocks, sketch = Sketch(query), wanted] {
        std::vector<Candidate> scored;
        for (const auto& block : blocks)
            block->score(sketch, scored);
        keepBest(scored, wanted, std::mem_fn(&Candidate::row));
        return scored;
    });

    std::vector<RankedChunk> ranked;
    for (const auto& candidate : candidates) {
        if (ranked.size() == limit * candidatesPerResult)
            break;
        if (cache_.deleted.contains(candidate.row))
            continue;
        if (const auto chunk = chunks_.find(candidate.row))
            ranked.push_back({*chunk, cosineSimilarity(query, chunk->embedding)});
    }
    keepBest(ranked, limit, [](const RankedChunk& hit) { return hit.chunk.rowID; });
    co_return ranked;
}

void VectorStore::clearAll() {
    chunks_.removeAll();
    cache_ = {};
    ++clearings_;
}

Task<> VectorStore::bringCacheUpToDate(std::string model) {
    const auto turn = co_await reading_.lock();
    for (;; co_await yield()) {
        // Passing over deleted rows costs a little each search: beyond a quarter, they are read again.
        const bool isWorn = cache_.deleted.size() > cache_.rowCount / 4 + rowsPerStep;
        if (cache_.model != model || isWorn || (cache_.revision != chunks_.revision() && wereCachedRowsDeleted()))
            cache_ = {.model = model};
        cache_.revision = chunks_.revision();

        const auto rows = chunks_.after(cache_.lastRow).limit(rowsPerStep).all();
        if (rows.empty())
            co_return;
        cache_.blocks.push_back(std::make_shared<Sketches>(rows, model));
        cache_.rowCount += rows.size();
        cache_.lastRow = rows.back().rowID;
    }
}

bool VectorStore::wereCachedRowsDeleted() const {
    // Chunks are never changed, and new ones come after the last.
    return cache_.rowCount > 0 && chunks_.count() - chunks_.after(cache_.lastRow).count() != cache_.rowCount;
}

} // namespace Harnwick
