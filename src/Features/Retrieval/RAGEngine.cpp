#include "Features/Retrieval/RAGEngine.h"

#include "Core/Security/PaymentPagePrivacy.h"
#include "Core/Security/URLValidator.h"
#include "Core/Settings/SettingsStore.h"
#include "Features/Retrieval/Chunker.h"
#include "Platform/Text/Text.h"

#include <set>

namespace Harnwick {

namespace {

constexpr auto pageKind = "web page";
constexpr std::size_t mostHits = 8;
constexpr float weightOfWords = 0.25F;
/// Embedded again at a time: a few seconds' work, after which the store has them.
constexpr std::size_t chunksPerStep = 32;

std::string indexableText(const PageContent& page) {
    std::vector<std::string_view> pieces;
    for (const auto* list : {&page.headings, &page.paragraphs, &page.lists}) {
        std::ranges::copy_if(*list, std::back_inserter(pieces), [&](const std::string& piece) {
            return !piece.empty() && piece != page.title && piece != page.url.string();
        });
    }
    return Text::join(pieces, "\n\n");
}

std::set<std::string> wordsOf(std::string_view text) {
    // "C#" is one word, as "C++" is.
    const auto isSeparator = [](char32_t mark) {
        return Text::isWhitespace(mark) || (Text::isPunctuation(mark) && mark != '#');
    };
    const auto lowercase = Text::normalized(Text::lowercased(text));
    const auto words = Text::words(lowercase, isSeparator);
    return {words.begin(), words.end()};
}

bool isTitleAlone(const EmbeddingChunk& chunk) {
    return chunk.chunkNumber == 0 && chunk.text == chunk.pageTitle;
}

/// A title that stands alone and a passage of its item, both found, are one hit: the passage, as near as the nearer of
/// the two.
std::vector<RankedChunk> withTitlesFolded(std::vector<RankedChunk> hits) {
    for (const auto& title : hits) {
        if (!isTitleAlone(title.chunk))
            continue;
        const auto passage = std::ranges::find_if(hits, [&](const RankedChunk& hit) {
            return hit.chunk.documentID == title.chunk.documentID && !isTitleAlone(hit.chunk);
        });
        if (passage != hits.end())
            passage->score = std::max(passage->score, title.score);
    }
    std::erase_if(hits, [&](const RankedChunk& title) {
        return isTitleAlone(title.chunk) && std::ranges::any_of(hits, [&](const RankedChunk& hit) {
                   return hit.chunk.documentID == title.chunk.documentID && !isTitleAlone(hit.chunk);
               });
    });
    std::ranges::stable_sort(hits, std::greater(), &RankedChunk::score);
    return hits;
}

} // namespace

RAGEngine::RAGEngine(VectorStore& store, EmbeddingProvider& embeddings, const SettingsStore& settings)
    : store_(store), embeddings_(embeddings), settings_(settings) {}

AsyncMutex& RAGEngine::runs() {
    static AsyncMutex mutex;
    return mutex;
}

Observable<std::optional<RAGEngine::ModelChange>>& RAGEngine::modelChange() {
    static Observable<std::optional<ModelChange>> change;
    return change;
}

Task<std::size_t> RAGEngine::reembedStored() {
    const auto model = embeddings_.modelName();
    // What an earlier run said of its failure is no longer so once another run has finished the update.
    const auto forgetFailure = [] {
        if (const auto& change = modelChange().get(); change && change->stopReason)
            modelChange().set(std::nullopt);
    };
    if (!store_.holdsAnotherModel(model)) {
        forgetFailure();
        co_return 0;
    }
    const auto turn = co_await runs().lock();
    const auto left = store_.countEmbeddedOtherThan(model);
    if (left == 0) {
        forgetFailure();
        co_return 0;
    }
    // Chunks stored from now on are of this model.
    const auto last = store_.lastRow();
    const auto clearings = store_.clearings();
    // Ends with the run, also when it is cancelled, but for a failure, which stays to be read where the progress was.
    struct Ending {
        bool hasFailed = false;
        ~Ending() {
            if (!hasFailed)
                modelChange().set(std::nullopt);
        }
    } ending;
    // The count is of the whole index, so that a run that goes on where an earlier one stopped counts what that one
    // did as done.
    const auto total = std::max(store_.count(), left);
    modelChange().set(ModelChange{.done = total - left, .total = total});
    std::size_t stored = 0;
    try {
        for (RowID after{};;) {
            auto [read, chunks] = store_.embeddedOtherThan(model, after, last, chunksPerStep);
            if (read == after)
                break;
            after = read;
            if (chunks.empty())
                continue;
            auto vectors = co_await embeddings_.embed(mapped(chunks, &EmbeddingChunk::text));
            if (store_.clearings() != clearings)
                break;
            for (std::size_t index = 0; index < chunks.size(); ++index) {
                chunks[index].embedding = std::move(vectors.at(index));
                chunks[index].embeddingModel = model;
            }
            stored += store_.restore(chunks);
            modelChange().update([&](auto& change) { change->done = std::min(change->done + chunks.size(), total); });
        }
    } catch (const std::exception& error) {
        ending.hasFailed = true;
        modelChange().update([&](auto& change) { change->stopReason = error.what(); });
        throw;
    }
    co_return stored;
}

Task<> RAGEngine::ingest(PageContent page, bool isPrivate) {
    const auto site = URLValidator::automaticSite(page.url);
    if (isPrivate || !site || PaymentPagePrivacy::blocksBackgroundRead(page.url))
        co_return;
    co_await index({.text = indexableText(page), .title = site->host(), .urlString = site->string(), .kind = pageKind},
                   [this] { return settings_.storeEmbeddings.get() && settings_.indexHistory.get(); });
}

Task<> RAGEngine::ingest(Document document, bool isPrivate) {
    if (isPrivate || document.kind == "page" || document.kind == pageKind)
        co_return;
    co_await index(std::move(document), [this] { return settings_.storeEmbeddings.get(); });
}

Task<> RAGEngine::replace(Document document, RowID row) {
    if (document.kind == "page" || document.kind == pageKind)
        co_return;
    co_await index(std::move(document), [this] { return settings_.storeEmbeddings.get(); }, row);
}

Task<std::vector<RankedChunk>> RAGEngine::searchRanked(std::string query) {
    if (!settings_.storeEmbeddings.get())
        co_return {};
    auto vector = co_await embeddings_.embedQuery(std::move(query));
    auto hits = co_await store_.search(std::move(vector), embeddings_.modelName(), mostHits);
    std::erase_if(hits, [least = embeddings_.leastSimilarity()](const RankedChunk& hit) { return hit.score < least; });
    co_return withTitlesFolded(std::move(hits));
}

Task<> RAGEngine::index(Document document, std::function<bool()> isAllowed, std::optional<RowID> replacing) {
    if (!isAllowed() || (document.text.empty() && !replacing))
        co_return;
    auto texts = Chunker::chunk(document.text);
    if (document.titleStandsAlone && !document.title.empty() && !texts.empty() && texts.front() != document.title)
        texts.insert(texts.begin(), document.title);
    const auto clearings = store_.clearings();
    std::vector<Embedding> vectors;
    if (!texts.empty())
        vectors = co_await embeddings_.embed(texts);
    // A long page takes seconds, in which the user may have switched indexing off or deleted the index.
    if (!isAllowed() || store_.clearings() != clearings)
        co_return;

    const auto documentID = UUID::generate();
    std::vector<EmbeddingChunk> chunks;
    for (std::size_t number = 0; number < std::min(texts.size(), vectors.size()); ++number) {
        chunks.push_back({
            .documentID = documentID,
            .sourceURLString = document.urlString,
            .pageTitle = document.title,
            .chunkNumber = static_cast<std::int64_t>(number),
            .text = std::move(texts[number]),
            .embedding = std::move(vectors[number]),
            .kind = document.kind,
            .embeddingModel = embeddings_.modelName(),
        });
    }
    if (replacing)
        store_.replace({document.kind, document.urlString, document.title}, *replacing, chunks);
    else
        store_.upsert(chunks);
}

std::vector<RankedChunk> rerank(std::string_view query, std::vector<RankedChunk> hits) {
    auto queryWords = wordsOf(query);
    std::erase_if(queryWords, [](const std::string& word) { return Text::count(word) < 3; });
    // The order takes the words that a passage shares with the search into account; the score stays the model's, the
    // one that the bar of what is found is set on.
    const auto ranking = [&](const RankedChunk& hit) {
        const auto words = wordsOf(hit.chunk.text);
        const auto shared = std::ranges::count_if(queryWords, [&](const auto& word) { return words.contains(word); });
        const float share = queryWords.empty() ? 0 : static_cast<float>(shared) / static_cast<float>(queryWords.size());
        return hit.score * (1 - weightOfWords) + share * weightOfWords;
    };
    std::vector<std::pair<float, RankedChunk>> ranked;
    for (auto& hit : hits)
        ranked.emplace_back(ranking(hit), std::move(hit));
    std::ranges::stable_sort(ranked, std::greater(), &std::pair<float, RankedChunk>::first);
    hits.clear();
    for (auto& [order, hit] : ranked)
        hits.push_back(std::move(hit));
    return hits;
}

} // namespace Harnwick
