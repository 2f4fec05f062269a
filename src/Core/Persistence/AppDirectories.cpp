#include "Core/Persistence/AppDirectories.h"

#include "Core/Utilities/AppLog.h"
#include "Platform/Storage/Directories.h"
#include "Platform/Storage/Files.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <ctime>

namespace Harnwick::AppDirectories {

namespace {

/// The store's file, and its log and shared memory, which go with it under names that keep them its own.
constexpr std::string_view companions[] = {"", "-wal", "-shm", "-journal"};

} // namespace

Path root() {
    return Directories::data();
}

Path store() {
    return root() / "Store";
}

Path storeFile() {
    return store() / "Harnwick.store";
}

Path models() {
    return root() / "Models";
}

Path downloads() {
    return Directories::downloads();
}

void prepare() {
    // Folders made by an earlier version, or by another program, may be open to all.
    for (const auto& folder : {root(), Directories::configuration(), Directories::cache()}) {
        try {
            Files::createPrivateDirectory(folder);
        } catch (const FileError&) {
            // Of another owner, say; the store's own folder is still closed below.
            AppLog::persistence.failure("protectFolder");
        }
    }
    createProtectedDirectory(store());
    createProtectedDirectory(models());
    AppLog::persistence.info("Prepared local directories");
}

void createProtectedDirectory(const Path& directory) {
    Files::createDirectory(directory);
    try {
        Files::protect(directory);
        Files::excludeFromBackup(directory);
    } catch (const FileError&) {
        // The folder can still be used: it may hold a file of another owner, or the disk may be full.
        AppLog::persistence.failure("protectFolder");
    }
}

std::vector<Path> setStoreAside() {
    createProtectedDirectory(store());
    const auto present = [](const Path& file) {
        return std::ranges::any_of(
            companions, [&](std::string_view suffix) { return Files::exists(Path(file) += std::string(suffix)); });
    };
    const auto now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::array<char, 32> stamp{};
    std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d-%H%M%S", &local);
    auto aside = store() / fmt::format("Harnwick-damaged-{}.store", stamp.data());
    for (int number = 2; present(aside); ++number)
        aside = store() / fmt::format("Harnwick-damaged-{}-{}.store", stamp.data(), number);

    std::vector<Path> moved;
    for (const std::string_view suffix : companions) {
        const auto from = Path(storeFile()) += std::string(suffix);
        if (!Files::exists(from))
            continue;
        const auto to = Path(aside) += std::string(suffix);
        Files::move(from, to);
        moved.push_back(to);
    }
    AppLog::persistence.info("Set the store aside");
    return moved;
}

bool canSetStoreAside() {
    auto folder = store();
    while (!Files::exists(folder) && folder.has_parent_path() && folder.parent_path() != folder)
        folder = folder.parent_path();
    return Files::canChangeFolder(folder);
}

} // namespace Harnwick::AppDirectories
