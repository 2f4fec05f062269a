#include "Features/LibraryIndex/ResultJudge.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Device/Device.h"
#include "Platform/Inference/EntailmentModel.h"
#include "Platform/Inference/GGUFFile.h"
#include "Platform/Storage/Directories.h"

#include <atomic>
#include <cctype>
#include <utility>

namespace Harnwick {
namespace {

constexpr auto fileName = "mDeBERTa-v3-base-xnli-multilingual-nli-2mil7.gguf";
/// Far more than the model reads of a note; it spares tokenising the rest of a huge one.
constexpr std::size_t premiseBytes = 4'096;
constexpr std::size_t searchBytes = 1'024;

/// The text of a note's row after its title.
std::string_view textOf(const EmbeddingChunk& chunk) {
    std::string_view text = chunk.text;
    if (text.starts_with(chunk.pageTitle))
        text.remove_prefix(chunk.pageTitle.size());
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    return text;
}

/// What the note says, as the model reads it: its title, then its text.
std::string premiseOf(const EmbeddingChunk& chunk) {
    const auto text = textOf(chunk);
    std::string premise = chunk.pageTitle;
    if (!text.empty())
        premise.append(premise.empty() ? "" : ". ").append(text);
    if (premise.size() > premiseBytes)
        premise.resize(premiseBytes);
    return premise;
}

bool isJudged(const RankedChunk& row) {
    return row.chunk.kind == "note" && row.score < ResultJudge::sure;
}

} // namespace

/// The model, loaded on the worker as the screen opens or for the first judgement. A file that is missing or is no
/// such model is tried once.
class ResultJudge::Model {
public:
    explicit Model(Path file) : file_(std::move(file)) {}

    const Path& file() const { return file_; }

    void load() {
        if (loaded_.load(std::memory_order_acquire))
            return;
        try {
            if (GGUFFile::isComplete(file_))
                model_ = EntailmentModel::load(file_);
        } catch (const std::exception&) {
            // A file that cannot be read judges nothing, as one that is missing.
            AppLog::general.info("The model that judges the library's search results could not be read");
        }
        loaded_.store(true, std::memory_order_release);
    }

    bool isLoaded() const { return loaded_.load(std::memory_order_acquire); }

    /// For each pair, whether it stays; all of them when there is no model.
    std::vector<bool> keeps(const std::vector<std::pair<std::string, std::string>>& pairs) {
        load();
        if (!model_)
            return std::vector<bool>(pairs.size(), true);
        const auto found = model_->judge(pairs, Device::freeProcessors());
        std::vector<bool> kept;
        kept.reserve(found.size());
        for (const auto& each : found)
            kept.push_back(each.entailment >= least);
        return kept;
    }

private:
    const Path file_;
    std::atomic<bool> loaded_ = false;
    std::unique_ptr<EntailmentModel> model_;
};

namespace {

std::atomic<ResultJudge*> madeShared = nullptr;

} // namespace

ResultJudge& ResultJudge::shared() {
    static ResultJudge judge(Directories::resources() / fileName);
    madeShared.store(&judge, std::memory_order_release);
    return judge;
}

void ResultJudge::stopShared() {
    if (auto* judge = madeShared.load(std::memory_order_acquire))
        judge->queue_.finish();
}

ResultJudge::ResultJudge(Path modelFile) : model_(std::make_shared<Model>(std::move(modelFile))) {}

ResultJudge::~ResultJudge() {
    queue_.finish();
}

bool ResultJudge::isAvailable() const {
    return GGUFFile::isComplete(model_->file());
}

void ResultJudge::prepare() {
    queue_.post([model = model_] { model->load(); });
}

bool ResultJudge::isReady() const {
    return model_->isLoaded();
}

std::size_t ResultJudge::judgedCount(const std::vector<RankedChunk>& rows) {
    return static_cast<std::size_t>(std::ranges::count_if(rows, isJudged));
}

std::vector<RankedChunk> ResultJudge::withoutJudged(std::vector<RankedChunk> rows) {
    std::erase_if(rows, isJudged);
    return rows;
}

Task<std::vector<RankedChunk>> ResultJudge::judge(std::string query, std::vector<RankedChunk> rows) {
    if (std::ranges::none_of(rows, isJudged))
        co_return rows;
    if (query.size() > searchBytes)
        query.resize(searchBytes);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto& row : rows)
        if (isJudged(row))
            pairs.emplace_back(premiseOf(row.chunk), "This note is about " + query + ".");
    const auto kept = co_await queue_.run([model = model_, pairs = std::move(pairs)] { return model->keeps(pairs); });
    std::vector<RankedChunk> shown;
    std::size_t next = 0;
    for (auto& row : rows)
        if (!isJudged(row) || kept[next++])
            shown.push_back(std::move(row));
    co_return shown;
}

} // namespace Harnwick
