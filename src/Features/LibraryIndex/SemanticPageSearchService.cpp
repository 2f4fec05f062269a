#include "Features/LibraryIndex/SemanticPageSearchService.h"

#include "Features/Retrieval/Chunker.h"
#include "Features/Retrieval/VectorStore.h"
#include "Platform/Async/Background.h"
#include "Platform/Text/Text.h"

#include <set>

namespace Harnwick {

namespace {

constexpr std::size_t shortestQuery = 2;
constexpr std::size_t shortestWord = 3;
constexpr std::size_t excerptLength = 500;
constexpr float literalScore = 0.55F;
/// Of the words' score.
constexpr float leastScore = 0.12F;
constexpr std::size_t findLength = 80;

std::set<std::string> termsOf(std::string_view text, std::size_t shortest = 0) {
    const auto isSeparator = [](char32_t mark) { return Text::isWhitespace(mark) || Text::isPunctuation(mark); };
    const auto lowercase = Text::lowercased(text);
    std::set<std::string> terms;
    for (const auto word : Text::words(lowercase, isSeparator)) {
        if (shortest == 0 || Text::isLongerThan(word, shortest - 1))
            terms.emplace(word);
    }
    return terms;
}

std::string searchTextOf(const PageContent& page) {
    return page.readerText.empty() ? Text::join(page.paragraphs, "\n") : page.readerText;
}

/// Embeds the passages that are not blank; throws what the model throws.
Task<std::vector<Embedding>> embedPassages(EmbeddingProvider& embeddings, const std::vector<std::string>& passages) {
    std::vector<std::string> texts;
    for (const auto& passage : passages) {
        if (!Text::isBlank(passage))
            texts.push_back(passage);
    }
    auto vectors = co_await embeddings.embed(std::move(texts));
    std::vector<Embedding> all(passages.size());
    for (std::size_t index = 0, next = 0; index < passages.size() && next < vectors.size(); ++index) {
        if (!Text::isBlank(passages[index]))
            all[index] = std::move(vectors[next++]);
    }
    co_return all;
}

std::vector<PageExcerpt> score(const std::string& query, const std::vector<std::string>& passages,
                               const Embedding& queryVector, const std::vector<Embedding>& passageVectors,
                               float leastSimilarity) {
    std::vector<PageExcerpt> excerpts;
    for (std::size_t index = 0; index < passages.size(); ++index) {
        const auto& passage = passages[index];
        if (Text::isBlank(passage))
            continue;
        const float similarity = queryVector.empty() || index >= passageVectors.size()
                                     ? 0
                                     : cosineSimilarity(queryVector, passageVectors[index]);
        // Below the model's own bar, the meaning counts for nothing: the words alone may still find the passage.
        const float semantic = similarity >= leastSimilarity ? similarity : 0;
        auto score = std::max(semantic, static_cast<float>(SemanticPageSearchService::lexicalOverlap(query, passage)));
        if (Text::containsIgnoringCaseAndAccents(passage, query))
            score = std::max(score, literalScore);
        if (score >= leastScore)
            excerpts.push_back({std::string(Text::prefix(passage, excerptLength)), score});
    }
    std::ranges::stable_sort(excerpts, std::greater(), &PageExcerpt::score);
    return firstOf(std::move(excerpts), SemanticPageSearchService::mostExcerpts);
}

} // namespace

SemanticPageSearchService::SemanticPageSearchService(EmbeddingProvider& embeddings) : embeddings_(embeddings) {}

std::string SemanticPageSearchService::findText(std::string_view excerpt) {
    const auto start = Text::prefix(Text::trimStart(excerpt), findLength);
    return std::string(start.substr(0, std::min(start.size(), start.find_first_of("\r\n"))));
}

std::vector<std::string> SemanticPageSearchService::findTexts(std::string_view excerpt) {
    const auto text = findText(excerpt);
    const auto words = Text::words(text);
    std::vector<std::string> texts;
    if (!words.empty())
        texts.push_back(text);
    for (auto count = words.size(); count-- > 2;) {
        const auto& last = words[count - 1];
        texts.emplace_back(text.data(), static_cast<std::size_t>(last.data() + last.size() - text.data()));
    }
    return texts;
}

double SemanticPageSearchService::lexicalOverlap(std::string_view query, std::string_view text) {
    const auto queryTerms = termsOf(query, shortestWord);
    if (queryTerms.empty())
        return 0;
    const auto textTerms = termsOf(text);
    const auto shared = std::ranges::count_if(queryTerms, [&](const auto& term) { return textTerms.contains(term); });
    return static_cast<double>(shared) / static_cast<double>(queryTerms.size());
}

Task<std::vector<PageExcerpt>> SemanticPageSearchService::ranked(std::string query, PageContent page) {
    auto trimmed = std::string(Text::trim(query));
    if (!Text::isLongerThan(trimmed, shortestQuery - 1))
        co_return {};
    auto text = searchTextOf(page);
    if (text.empty())
        co_return {};
    // Cut from the page's own text, each passage is a quotation of it: none is invented.
    auto passages = co_await background([text] { return Chunker::chunk(text, passageLength, passageOverlap); });

    // Without the model, or with one that fails, the words decide.
    Embedding queryVector;
    std::shared_ptr<const PageVectors> vectors = last_;
    try {
        queryVector = co_await embeddings_.embedQuery(trimmed);
        if (!vectors || vectors->text != text) {
            vectors = std::make_shared<const PageVectors>(text, co_await embedPassages(embeddings_, passages));
            last_ = vectors;
        }
    } catch (const std::exception&) {
        queryVector.clear();
    }
    co_return co_await background(
        [trimmed, passages = std::move(passages), queryVector, vectors, least = embeddings_.leastSimilarity()] {
            return score(trimmed, passages, queryVector, vectors ? vectors->passages : std::vector<Embedding>(), least);
        });
}

} // namespace Harnwick
