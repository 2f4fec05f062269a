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

/// Passages embedded in one go: about what one decode takes, so that the reading shows its progress and a query
/// can go between two parts.
constexpr std::size_t passagesPerPart = 8;

/// Passages without a vector, such as those not read yet, are scored by their words.
std::vector<PageExcerpt> score(const std::string& query, const std::vector<std::string>& passages,
                               const Embedding& queryVector, const std::vector<Embedding>& passageVectors,
                               float leastSimilarity) {
    std::vector<PageExcerpt> excerpts;
    for (std::size_t index = 0; index < passages.size(); ++index) {
        const auto& passage = passages[index];
        if (Text::isBlank(passage))
            continue;
        const float similarity = queryVector.empty() || index >= passageVectors.size() || passageVectors[index].empty()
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

Task<std::shared_ptr<SemanticPageSearchService::PageVectors>>
SemanticPageSearchService::vectorsOf(const PageContent& page) {
    auto text = searchTextOf(page);
    if (!last_ || last_->text != text) {
        const std::weak_ptr life = life_;
        // Cut from the page's own text, each passage is a quotation of it: none is invented.
        auto passages = co_await background([text] { return Chunker::chunk(text, passageLength, passageOverlap); });
        if (life.expired())
            throw Ended();
        // Another call may have cut the same text meanwhile.
        if (!last_ || last_->text != text) {
            last_ = std::make_shared<PageVectors>();
            last_->text = std::move(text);
            last_->passages = std::move(passages);
        }
    }
    tell(*last_);
    co_return last_;
}

void SemanticPageSearchService::tell(const PageVectors& page) {
    if (&page == last_.get())
        reading.set({.read = page.vectors.size(), .total = page.passages.size(), .isStopped = page.isStopped});
}

Task<bool> SemanticPageSearchService::readNext(std::shared_ptr<PageVectors> page, std::optional<std::size_t> seen) {
    const std::weak_ptr life = life_;
    auto& embeddings = embeddings_;
    const auto turn = co_await page->turns.lock();
    if (life.expired())
        throw Ended();
    const auto first = page->vectors.size();
    if (page->isStopped || first == page->passages.size())
        co_return false;
    if (seen && *seen != first)
        co_return true;
    const auto end = std::min(first + passagesPerPart, page->passages.size());
    std::vector<std::string> texts;
    for (auto index = first; index < end; ++index) {
        if (!Text::isBlank(page->passages[index]))
            texts.push_back(page->passages[index]);
    }
    std::vector<Embedding> vectors;
    if (!texts.empty())
        vectors = co_await embeddings.embedWaited(std::move(texts));
    if (life.expired())
        throw Ended();
    for (std::size_t index = first, next = 0; index < end; ++index) {
        const bool isBlank = Text::isBlank(page->passages[index]);
        page->vectors.push_back(isBlank || next >= vectors.size() ? Embedding() : std::move(vectors[next++]));
    }
    tell(*page);
    co_return true;
}

Task<> SemanticPageSearchService::read(PageContent page) {
    try {
        auto vectors = co_await vectorsOf(page);
        vectors->isStopped = false;
        tell(*vectors);
        while (co_await readNext(vectors)) {
        }
    } catch (const Ended&) {
        // Nobody is left to read for.
    }
}

void SemanticPageSearchService::stopReading() {
    if (last_) {
        last_->isStopped = true;
        tell(*last_);
    }
}

Task<std::vector<PageExcerpt>> SemanticPageSearchService::ranked(std::string query, PageContent page,
                                                                 std::function<void(std::vector<PageExcerpt>)> soFar) {
    auto trimmed = std::string(Text::trim(query));
    if (!Text::isLongerThan(trimmed, shortestQuery - 1))
        co_return {};
    if (searchTextOf(page).empty())
        co_return {};
    const std::weak_ptr life = life_;
    auto& embeddings = embeddings_;
    std::shared_ptr<PageVectors> vectors;
    try {
        vectors = co_await vectorsOf(page);
    } catch (const Ended&) {
        co_return {};
    }
    const auto least = embeddings.leastSimilarity();
    const auto scored = [trimmed, vectors, least](Embedding queryVector) {
        // A copy, for the reading goes on meanwhile.
        return background([trimmed, passages = vectors->passages, queryVector = std::move(queryVector),
                           read = vectors->vectors,
                           least] { return score(trimmed, passages, queryVector, read, least); });
    };

    // A find reads on where a stopped reading ended; a stop while the query is embedded holds.
    vectors->isStopped = false;
    tell(*vectors);
    // Without the model, or with one that fails, the words decide.
    Embedding queryVector;
    try {
        queryVector = co_await embeddings.embedQuery(trimmed);
        if (life.expired())
            co_return {};
        while (vectors->vectors.size() < vectors->passages.size()) {
            const auto read = vectors->vectors.size();
            if (soFar)
                soFar(co_await scored(queryVector));
            if (life.expired())
                co_return {};
            // The screen's own reading may have read the next part meanwhile.
            if (!co_await readNext(vectors, read))
                break;
        }
    } catch (const Ended&) {
        co_return {};
    } catch (const std::exception&) {
        queryVector.clear();
    }
    co_return co_await scored(std::move(queryVector));
}

} // namespace Harnwick
