#include "Features/LibraryIndex/SemanticSearchService.h"

#include "Core/Settings/SettingsStore.h"

namespace Harnwick {

SemanticSearchService::SemanticSearchService(RAGEngine& rag, const SettingsStore& settings)
    : rag_(rag), settings_(settings) {}

Task<std::vector<SemanticHit>> SemanticSearchService::search(std::string query, std::optional<Date> since) {
    if (!settings_.storeEmbeddings.get())
        co_return {};
    std::vector<SemanticHit> hits;
    for (auto& [chunk, score] : co_await rag_.searchRanked(std::move(query))) {
        if (since && chunk.createdAt < *since)
            continue;
        hits.push_back({.id = chunk.id,
                        .pageTitle = std::move(chunk.pageTitle),
                        .sourceURLString = std::move(chunk.sourceURLString),
                        .text = std::move(chunk.text),
                        .createdAt = chunk.createdAt,
                        .score = score});
    }
    co_return hits;
}

} // namespace Harnwick
