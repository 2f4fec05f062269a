#pragma once

#include "Features/LibraryIndex/SemanticHit.h"
#include "Features/Retrieval/RAGEngine.h"

namespace Harnwick {

/// Finds again what the user read about a topic, among the chunks of the on-device index: visited pages and library
/// items alike, in the order that the index gives.
class SemanticSearchService {
public:
    SemanticSearchService(RAGEngine&, const SettingsStore&);

    /// The index's eight best for the query as typed, then, with `since`, those stored at that moment or later. None
    /// while embeddings are off. Throws what the index throws.
    Task<std::vector<SemanticHit>> search(std::string query, std::optional<Date> since);

private:
    RAGEngine& rag_;
    const SettingsStore& settings_;
};

} // namespace Harnwick
