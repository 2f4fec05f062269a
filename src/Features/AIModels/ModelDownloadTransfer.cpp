#include "Features/AIModels/ModelDownloadTransfer.h"

#include "Core/Utilities/HarnwickError.h"
#include "Platform/Async/Background.h"
#include "Platform/Async/TaskScope.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/HTTP/HTTP.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

constexpr int partialContent = 206;

HTTPRequest requestFor(const CatalogModel& model, std::int64_t offset) {
    HTTPRequest request{
        .url = model.downloadURL,
        .headers = {{"User-Agent", "Veltrose/1.0"},
                    {"Accept", "application/octet-stream"},
                    {"Accept-Encoding", "identity"}},
        .maximumBodySize = std::numeric_limits<std::uint64_t>::max(),
        .followsRedirect = HTTP::unlessDowngraded,
    };
    if (offset > 0)
        request.headers.emplace_back("Range", fmt::format("bytes={}-", offset));
    return request;
}

bool continuesAt(const HTTPResponse& response, std::int64_t offset) {
    return response.header("Content-Range").value_or("").starts_with(fmt::format("bytes {}-", offset));
}

} // namespace

ModelDownloadTransfer::ModelDownloadTransfer(Path partialFile)
    : path_(std::move(partialFile)), file_(std::make_shared<File>(path_, File::Mode::append)) {
    if (!file_->tryLock())
        throw HarnwickError::storage("This model is being downloaded in another window.");
}

Task<> ModelDownloadTransfer::run(CatalogModel model, Progress progress) {
    TaskScope receiving;
    co_await suspend([&](const Continuation<>& done) {
        done_ = done;
        receiving.spawn(captureOutcome(receive(std::move(model), std::move(progress)),
                                       [done](Outcome<void> outcome) { done.complete([&] { outcome.take(); }); }));
    });
}

void ModelDownloadTransfer::pause() {
    pauseRequested_ = true;
    if (done_ && !writing_)
        done_->fail(HarnwickError::cancelled());
}

Task<> ModelDownloadTransfer::receive(CatalogModel model, Progress progress) {
    auto size = static_cast<std::int64_t>(file_->size());
    if (size >= model.fileSizeBytes)
        co_return;

    auto reply = co_await HTTP::open(requestFor(model, size));
    const bool isContinuation = reply.response.status == partialContent;
    if (!reply.response.isSuccess() || (isContinuation && !continuesAt(reply.response, size)))
        throw HarnwickError::downloadInterrupted();
    if (!isContinuation)
        file_->truncate(size = 0);

    // What goes on beyond the model's size is not the model, and must not fill the disk.
    while (size <= model.fileSizeBytes) {
        progress(static_cast<double>(size) / static_cast<double>(model.fileSizeBytes));
        auto piece = co_await reply.body.next();
        if (!piece)
            break;
        size += std::ssize(*piece);
        writing_ = true;
        co_await background([file = file_, bytes = std::move(*piece)]() mutable {
            // The worker may drop this job only after the download has ended, and the file's lock with it: a retry
            // at once would find the model busy.
            const ScopeExit release([&] { file.reset(); });
            file->write(bytes);
        });
        writing_ = false;
        if (pauseRequested_)
            throw HarnwickError::cancelled();
    }
}

} // namespace Harnwick
