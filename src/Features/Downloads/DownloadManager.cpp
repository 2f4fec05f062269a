#include "Features/Downloads/DownloadManager.h"

#include "Core/Utilities/AppLog.h"
#include "Features/Downloads/DownloadFileName.h"
#include "Platform/Async/Background.h"
#include "Platform/Storage/Files.h"
#include "Platform/Web/Navigation.h"

#include <fcntl.h>
#include <fmt/format.h>

#include <cerrno>
#include <cstdio>

namespace Harnwick {
namespace {

/// Where the downloads folder is looked at, one look at a time: a file whose drive stalls holds up the next look, and
/// neither the window nor the threads that other work shares.
WorkQueue& folderLooker() {
    static auto* queue = new WorkQueue(1);
    return *queue;
}

bool standsAt(const Path& path) {
    std::error_code error;
    // A dangling link counts: writing through it would put the file anywhere.
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
}

std::int64_t sizeOf(const Path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void writeNew(const Path& destination, std::string_view bytes) {
    File file(destination, File::Mode::create);
    try {
        file.write(bytes);
        file.sync();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        throw;
    }
}

/// Moves a file to a path where nothing stands, across file systems too, and never over another file.
void moveNew(const Path& from, const Path& destination) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0)
        return;
    if (errno != EXDEV)
        throw FileError(errno);
    File source(from, File::Mode::read);
    File file(destination, File::Mode::create);
    try {
        constexpr std::size_t chunk = 1 << 20;
        for (auto piece = source.read(chunk); !piece.empty(); piece = source.read(chunk))
            file.write(piece);
        file.sync();
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(destination, ignored);
        throw;
    }
    std::error_code ignored;
    std::filesystem::remove(from, ignored);
}

/// Runs `write` on free paths until one is still free when it is written.
template <typename Write>
Path writeToFreePath(const std::function<Path()>& reserve, const std::function<void(const Path&)>& release,
                     Write write) {
    while (true) {
        const auto destination = reserve();
        try {
            write(destination);
            return destination;
        } catch (const FileError& error) {
            release(destination);
            // Another program took the name meanwhile.
            if (error.code() != EEXIST)
                throw;
        }
    }
}

/// The engine's description of a failed write is its library's, so a full disk is told in our words.
std::string reasonOf(const LoadError& error, const Path& destination) {
    const auto space = Files::availableSpace(destination.parent_path());
    return space == 0 ? "The disk is full." : error.what();
}

void ignoringStoreErrors(const std::function<void()>& change) {
    // The change is lost, but the download is not; the list shows what the store holds.
    try {
        change();
    } catch (const DatabaseError&) {
        AppLog::persistence.error("Could not save a download record");
    }
}

} // namespace

DownloadManager::DownloadManager(RecordStore& store, DownloadReservations& reservations, Path directory)
    : records_(store.table<DownloadRecord>()), reservations_(reservations), directory_(std::move(directory)) {
    if (reservations_.claimInterrupted())
        settleInterrupted();
    refresh();
}

DownloadManager::~DownloadManager() {
    cancelPrivateDownload();
    tasks_.cancel();
    for (const auto& [id, destination] : std::map(activeDestinations_))
        fail(id);
}

Path DownloadManager::directory() const {
    try {
        Files::createDirectory(directory_);
    } catch (const FileError&) {
        AppLog::persistence.error("Could not create downloads directory");
    }
    return directory_;
}

void DownloadManager::receive(WebDownload download, bool isPrivate) {
    const auto id = nextID_++;
    tasks_.spawn([this, id, isPrivate, download = std::move(download)]() mutable -> Task<> {
        std::optional<WebDownload::Offer> offer;
        try {
            offer = co_await download.offer();
        } catch (const LoadError&) {
            co_return;
        }
        const auto destination =
            co_await handle(id, {offer->suggestedFilename, offer->url, offer->mimeType}, isPrivate);
        if (!destination)
            co_return;
        try {
            co_await download.saveTo(*destination);
        } catch (const LoadError& error) {
            fail(id);
            if (error.kind() != LoadError::Kind::cancelled)
                report(fmt::format("“{}” couldn’t be downloaded. {}", destination->filename().string(),
                                   reasonOf(error, *destination)));
            co_return;
        }
        finish(id);
    });
}

Task<std::optional<Path>> DownloadManager::handle(DownloadID id, Source source, bool isPrivate) {
    auto destination = co_await requestDestination(std::move(source), isPrivate);
    if (destination)
        activeDestinations_[id] = *destination;
    else
        activeDestinations_.erase(id);
    co_return destination;
}

Task<std::optional<Path>> DownloadManager::requestDestination(Source source, bool isPrivate) {
    const auto destination = reserveUniquePath(source.suggestedFilename);
    const auto filename = destination.filename().string();
    if (!isPrivate) {
        startRecord(filename, source.url, destination, std::move(source.mimeType));
        co_return destination;
    }
    cancelPrivateDownload();
    pendingPrivateConfirmation_.set(PrivateConfirmation{filename, destination});
    std::optional<Path> answer;
    try {
        answer = co_await suspend<std::optional<Path>>(
            [this](const Continuation<std::optional<Path>>& resume) { waiting_ = resume; });
    } catch (const Abandoned&) {
    }
    co_return answer;
}

void DownloadManager::confirmPrivateDownload() {
    const auto pending = pendingPrivateConfirmation_.get();
    if (!pending || !waiting_)
        return;
    startRecord(pending->filename, std::nullopt, pending->destination, std::nullopt);
    std::exchange(waiting_, std::nullopt)->resume(pending->destination);
    pendingPrivateConfirmation_.set(std::nullopt);
}

void DownloadManager::cancelPrivateDownload() {
    if (auto waiting = std::exchange(waiting_, std::nullopt))
        waiting->resume(std::nullopt);
    if (const auto& pending = pendingPrivateConfirmation_.get())
        release(pending->destination);
    pendingPrivateConfirmation_.set(std::nullopt);
}

std::optional<std::string> DownloadManager::finish(DownloadID id) {
    const auto entry = activeDestinations_.find(id);
    if (entry == activeDestinations_.end())
        return std::nullopt;
    const auto destination = entry->second;
    activeDestinations_.erase(entry);
    return complete(destination);
}

std::optional<std::string> DownloadManager::complete(const Path& destination) {
    release(destination);
    const auto record = running(destination);
    if (!record) {
        refresh();
        return std::nullopt;
    }
    ignoringStoreErrors([&] {
        records_.update(*record, [&](DownloadRecord& stored) {
            stored.status = DownloadStatus::completed;
            stored.progress = 1;
            stored.byteCount = sizeOf(destination);
        });
    });
    refresh();
    if (onCompleted)
        onCompleted(record->filename);
    return record->filename;
}

void DownloadManager::fail(DownloadID id) {
    const auto entry = activeDestinations_.find(id);
    if (entry == activeDestinations_.end())
        return;
    const auto destination = entry->second;
    activeDestinations_.erase(entry);
    release(destination);
    if (const auto record = running(destination)) {
        ignoringStoreErrors(
            [&] { records_.update(*record, [](DownloadRecord& stored) { stored.status = DownloadStatus::failed; }); });
    }
    refresh();
}

Path DownloadManager::saveData(std::string_view bytes, std::string_view filename, std::optional<URL> source,
                               std::optional<std::string> mimeType) {
    const auto destination =
        writeToFreePath([&] { return reserveUniquePath(filename); }, [this](const Path& path) { release(path); },
                        [&](const Path& path) { writeNew(path, bytes); });
    release(destination);
    completeRecord(destination, source, std::move(mimeType), static_cast<std::int64_t>(bytes.size()));
    return destination;
}

Path DownloadManager::saveFile(const Path& from, std::string_view filename, std::optional<URL> source,
                               std::optional<std::string> mimeType) {
    const auto destination =
        writeToFreePath([&] { return reserveUniquePath(filename); }, [this](const Path& path) { release(path); },
                        [&](const Path& path) { moveNew(from, path); });
    release(destination);
    completeRecord(destination, source, std::move(mimeType), sizeOf(destination));
    return destination;
}

void DownloadManager::refresh() {
    try {
        items_.set(records_.newestFirst(&DownloadRecord::createdAt).all());
    } catch (const std::exception&) {
        items_.set({});
    }
    std::vector<std::string> completed;
    for (const auto& record : items())
        if (record.status == DownloadStatus::completed)
            completed.push_back(record.localPath);
    // A look that a newer one replaces never answers, nor runs if it has not begun.
    looking_.replace([](DownloadManager& manager, std::vector<std::string> files) -> Task<> {
        manager.onDisk_.set(co_await folderLooker().run([files = std::move(files)] {
            std::set<std::string> found;
            for (const auto& file : files) {
                std::error_code error;
                if (std::filesystem::exists(file, error))
                    found.insert(file);
            }
            return found;
        }));
    }(*this, std::move(completed)));
}

bool DownloadManager::isOnDisk(const DownloadRecord& record) const {
    return onDisk_->contains(record.localPath);
}

std::int64_t DownloadManager::totalSize() const {
    std::int64_t total = 0;
    for (const auto& record : items())
        total += record.byteCount;
    return total;
}

void DownloadManager::clearAll() {
    records_.removeAll();
    refresh();
}

bool DownloadManager::isTaken(const Path& path) const {
    return standsAt(path) || reservations_.isReserved(path) ||
           std::ranges::any_of(items(), [&](const DownloadRecord& record) {
               return record.status == DownloadStatus::downloading && record.localPath == path.string();
           });
}

Path DownloadManager::reserveUniquePath(std::string_view suggested) {
    const auto folder = directory();
    const auto base = DownloadFileName::base(suggested);
    auto candidate = folder / base;
    for (unsigned number = 1; isTaken(candidate); ++number)
        candidate = folder / DownloadFileName::numbered(base, number);
    reservations_.reserve(candidate);
    return candidate;
}

std::optional<DownloadRecord> DownloadManager::running(const Path& destination) const {
    try {
        return records_.where(&DownloadRecord::status, DownloadStatus::downloading)
            .where(&DownloadRecord::localPath, destination.string())
            .first();
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
}

void DownloadManager::release(const Path& path) {
    reservations_.release(path);
}

void DownloadManager::startRecord(const std::string& filename, const std::optional<URL>& source,
                                  const Path& destination, std::optional<std::string> mimeType) {
    try {
        records_.insert({.filename = filename,
                         .sourceURLString = source ? source->string() : "",
                         .localPath = destination.string(),
                         .status = DownloadStatus::downloading,
                         .mimeType = std::move(mimeType)});
    } catch (const DatabaseError& error) {
        // The download goes on; only the list will not show it.
        report(fmt::format("“{}” is downloading but can’t be listed. {}", filename, error.what()));
    }
    refresh();
}

void DownloadManager::report(const std::string& message) const {
    AppLog::persistence.error("A download failed");
    if (onProblem)
        onProblem(message);
}

void DownloadManager::completeRecord(const Path& destination, const std::optional<URL>& source,
                                     std::optional<std::string> mimeType, std::int64_t bytes) {
    const auto filename = destination.filename().string();
    ignoringStoreErrors([&] {
        records_.insert({.filename = filename,
                         .sourceURLString = source ? source->string() : "",
                         .localPath = destination.string(),
                         .byteCount = bytes,
                         .progress = 1,
                         .status = DownloadStatus::completed,
                         .mimeType = std::move(mimeType)});
    });
    refresh();
}

void DownloadManager::settleInterrupted() {
    try {
        for (const auto& record : records_.where(&DownloadRecord::status, DownloadStatus::downloading).all())
            records_.update(record, [](DownloadRecord& stored) { stored.status = DownloadStatus::failed; });
        for (const auto& record : records_.where(&DownloadRecord::status, DownloadStatus::failed).all())
            removeRemains(record.localPath);
    } catch (const std::exception&) {
        AppLog::persistence.error("Could not settle interrupted downloads");
    }
}

void DownloadManager::removeRemains(const Path& destination) {
    // Only the engine's pair: an empty file of any other kind may be the user's own.
    const auto part = WebDownload::partFile(destination);
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(destination, error)) ||
        std::filesystem::file_size(destination, error) != 0 || error ||
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(part, error)))
        return;
    std::filesystem::remove(part, error);
    std::filesystem::remove(destination, error);
    if (error)
        AppLog::persistence.error("Could not remove what an interrupted download left");
}

} // namespace Harnwick
