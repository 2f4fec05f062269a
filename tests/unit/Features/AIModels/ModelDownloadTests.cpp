#include "Core/Settings/SettingsStore.h"
#include "Features/AIModels/DeviceCapabilities.h"
#include "Features/AIModels/ModelManager.h"
#include "Platform/Base/ScopeExit.h"
#include "Platform/Secrets/Cryptography.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <sys/resource.h>

#include <csignal>

namespace Harnwick {
namespace {

using testing::HasSubstr;
using testing::Optional;
using Phase = ModelDownloader::Phase;

class ModelDownload : public testing::Test {
protected:
    enum class Host { sound, stallsHalfway, hangsUpHalfway, ignoresRanges, flipsAByte, lacksTheFile };

    void serve(const TestServer::Request& request, TestServer::Connection& connection) {
        if (request.target == "/model")
            return connection.respond(302, "", "Location: /cdn\r\n");
        if (host == Host::lacksTheFile)
            return connection.respond(404, "");
        if (host == Host::flipsAByte)
            return connection.respond(200, std::string(weights).replace(9, 1, "!"));
        if (Text::contains(request.head, "Range: bytes=1000000-") && host != Host::ignoresRanges)
            return connection.respond(206, weights.substr(1'000'000),
                                      "Content-Range: bytes 1000000-1999999/2000000\r\n");
        if (host != Host::stallsHalfway && host != Host::hangsUpHalfway)
            return connection.respond(200, weights);
        const bool stalls = host == Host::stallsHalfway;
        connection.write("HTTP/1.1 200 OK\r\nContent-Length: 2000000\r\n\r\n" + weights.substr(0, 1'000'000));
        if (stalls)
            connection.stall();
    }

    void downloadHalf() {
        host = Host::stallsHalfway;
        manager.startDownload(model, nullptr);
        runUntil([&] { return status().progress >= 0.5; });
    }

    void download(Host how) {
        host = how;
        wait(manager.download(model, nullptr));
    }

    ModelDownloader::Status status() const { return manager.downloader.status(model.id); }
    std::string installedBytes() const { return Files::read(manager.downloader.localURL(model.id)); }

    const std::string weights = "GGUF" + std::string(999'996, 'a') + std::string(1'000'000, 'b');
    std::atomic<Host> host = Host::sound;
    TestServer server{[this](const auto& request, auto& connection) { serve(request, connection); }};
    const CatalogModel model{.id = "tiny",
                             .fileSizeBytes = 2'000'000,
                             .downloadURL = server.url("/model"),
                             .roleHint = ModelRole::lightweight,
                             .sha256 = SHA256::hex(weights)};
    TemporaryDirectory folder;
    UserDefaults defaults;
    SettingsStore settings{defaults};
    ModelManager manager{settings, folder.path()};
};

TEST_F(ModelDownload, PausesAndGoesOnByRangeAfterARestart) {
    downloadHalf();
    manager.downloader.pause(model.id);
    runUntil([&] { return status().phase == Phase::paused; });
    EXPECT_EQ(*manager.lastWarning, std::nullopt);

    ModelManager restarted(settings, folder.path());
    runUntil([&] { return !restarted.downloader.isChecking(model.id); });
    EXPECT_TRUE(restarted.downloader.canResume(model.id));
    // It counts what it has from the start, before the server answers.
    restarted.startDownload(model, nullptr);
    runUntil([&] { return restarted.downloader.status(model.id).isActive(); });
    EXPECT_EQ(restarted.downloader.status(model.id).phase, Phase::downloading);
    EXPECT_GE(restarted.downloader.status(model.id).progress, 0.5);
    runUntil([&] { return !restarted.downloader.status(model.id).isActive(); });
    EXPECT_EQ(restarted.downloader.status(model.id).progress, 1);
    EXPECT_THAT(server.requests().back().head, HasSubstr("Range: bytes=1000000-"));
    EXPECT_TRUE(installedBytes() == weights);
    EXPECT_FALSE(restarted.downloader.canResume(model.id));
    EXPECT_EQ(settings.defaultModelID.get(), "tiny");
    EXPECT_EQ(restarted.role("tiny"), ModelRole::lightweight);

    ASSERT_TRUE(wait(restarted.remove(model)));
    EXPECT_FALSE(restarted.downloader.isReady(model.id));
    runUntil([&] { return restarted.storageBytes() == 0; });
    EXPECT_EQ(restarted.role("tiny"), std::nullopt);
}

TEST_F(ModelDownload, AHostThatRefusesToGoOnKeepsWhatCameBefore) {
    download(Host::hangsUpHalfway);
    download(Host::lacksTheFile);
    EXPECT_EQ(status().error, "Download interrupted. Resume when your connection is available.");
    EXPECT_EQ(*manager.lastWarning, std::nullopt);
    download(Host::sound);
    EXPECT_THAT(server.requests().back().head, HasSubstr("Range: bytes=1000000-"));
    EXPECT_TRUE(installedBytes() == weights);
}

TEST_F(ModelDownload, StartsOverWhenTheHostIgnoresTheRange) {
    download(Host::hangsUpHalfway);
    EXPECT_EQ(status().error, "Download interrupted. Resume when your connection is available.");
    download(Host::ignoresRanges);
    EXPECT_TRUE(installedBytes() == weights);
}

TEST_F(ModelDownload, FailuresKeepTheInstalledModel) {
    download(Host::sound);
    download(Host::flipsAByte);
    EXPECT_EQ(status().error,
              "The model failed its integrity check. Your existing model was kept. Please retry the download.");
    download(Host::lacksTheFile);
    EXPECT_THAT(status().error, Optional(HasSubstr("interrupted")));
    {
        // A limit on the size of files fails a write as a full disk does.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit usual;
        getrlimit(RLIMIT_FSIZE, &usual);
        const rlimit small{500'000, usual.rlim_max};
        setrlimit(RLIMIT_FSIZE, &small);
        const ScopeExit restore([&] { setrlimit(RLIMIT_FSIZE, &usual); });
        download(Host::sound);
    }
    EXPECT_TRUE(status().error);
    EXPECT_FALSE(manager.downloader.canResume(model.id));
    EXPECT_TRUE(installedBytes() == weights);
}

TEST_F(ModelDownload, ARunningDownloadIsNeitherDoubledNorDeletedNorGivenARole) {
    downloadHalf();
    wait(manager.download(model, nullptr));
    EXPECT_EQ(settings.defaultModelID.get(), std::nullopt);

    ModelManager otherWindow(settings, folder.path());
    wait(otherWindow.download(model, nullptr));
    EXPECT_THAT(*otherWindow.lastWarning, Optional(HasSubstr("another window")));
    EXPECT_FALSE(wait(otherWindow.remove(model)));
    EXPECT_EQ(*otherWindow.lastWarning, "Pause the download before deleting this model.");
    EXPECT_TRUE(Files::exists(folder.path() / "tiny.resume"));
}

TEST_F(ModelDownload, ADeleteThatTheScreenStopsWaitingForStillEndsAndFreesTheRoles) {
    download(Host::sound);
    ASSERT_EQ(manager.role("tiny"), ModelRole::lightweight);
    {
        TaskScope screen;
        screen.spawn([](ModelManager& manager, CatalogModel model) -> Task<> {
            co_await manager.remove(std::move(model));
        }(manager, model));
        EXPECT_TRUE(manager.downloader.isRemoving(model.id));
    }
    runUntil([&] { return !manager.downloader.isRemoving(model.id); });
    EXPECT_FALSE(Files::exists(manager.downloader.localURL(model.id)));
    EXPECT_FALSE(manager.downloader.isReady(model.id));
    EXPECT_EQ(manager.role("tiny"), std::nullopt);
}

/// A file of the catalog model's name that begins with `head` and has `size` bytes, of which the disk keeps few.
void place(const Path& file, std::string_view head, std::int64_t size) {
    Files::write(file, head);
    std::filesystem::resize_file(file, static_cast<std::uintmax_t>(size));
}

TEST(ModelFolder, AnswersFromAReadingThatEndsAfterTheCallAndHearsOfOtherWindows) {
    TemporaryDirectory folder;
    struct Placed {
        std::string id;
        std::string_view head;
        std::int64_t sizeChange;
        bool isReady;
    };
    const std::vector<Placed> files{
        {"smollm2-360m-instruct-q4", "GGUF", 0, true},
        {"qwen2.5-0.5b-instruct-q4", "GGUF", -1, false},
        {"llama-3.2-1b-instruct-q4", "GGML", 0, false},
    };
    std::int64_t bytes = 10;
    for (const auto& file : files) {
        const auto size = ModelCatalog::item(file.id)->fileSizeBytes + file.sizeChange;
        place(folder.path() / (file.id + ".gguf"), file.head, size);
        bytes += size;
    }
    Files::write(folder.path() / "stray.gguf", "0123456789");
    Files::write(folder.path() / "gemma-2-2b-it-q4.resume", "part");
    Files::write(folder.path() / "qwen2.5-1.5b-instruct-q4.resume", "");

    ModelDownloader downloader(folder.path());
    // Nothing is known before the reading has ended, which the call does not wait for.
    EXPECT_TRUE(downloader.isChecking("smollm2-360m-instruct-q4"));
    EXPECT_FALSE(downloader.isReady("smollm2-360m-instruct-q4"));
    runUntil([&] {
        return std::ranges::none_of(ModelCatalog::items(),
                                    [&](const auto& model) { return downloader.isChecking(model.id); });
    });
    for (const auto& file : files) {
        EXPECT_EQ(downloader.isReady(file.id), file.isReady) << file.id;
        EXPECT_TRUE(downloader.hasFile(file.id)) << file.id;
    }
    EXPECT_FALSE(downloader.hasFile("gemma-2-2b-it-q4"));
    EXPECT_TRUE(downloader.canResume("gemma-2-2b-it-q4"));
    EXPECT_FALSE(downloader.canResume("qwen2.5-1.5b-instruct-q4"));
    EXPECT_EQ(downloader.installedSize(), bytes);

    // A model deleted in another window goes from this one's answers too.
    UserDefaults defaults;
    SettingsStore settings{defaults};
    ModelManager otherWindow(settings, folder.path());
    runUntil([&] { return otherWindow.downloader.isReady("smollm2-360m-instruct-q4"); });
    ASSERT_TRUE(wait(otherWindow.remove(*ModelCatalog::item("smollm2-360m-instruct-q4"))));
    runUntil([&] { return !downloader.isReady("smollm2-360m-instruct-q4"); });
    runUntil([&] { return downloader.installedSize() == bytes - 270'590'880; });
}

TEST(DeviceCapabilities, FitEndsAtTheReserveOrTheBudget) {
    const DeviceCapabilities large{.physicalMemoryBytes = 16LL << 30};
    EXPECT_TRUE(large.canFit(12'084'901'887));
    EXPECT_FALSE(large.canFit(12'084'901'888));
    EXPECT_FALSE(large.canFit(INT64_MAX));
    EXPECT_TRUE(large.canFitWeights(12'025'908'428));
    EXPECT_FALSE(large.canFitWeights(12'025'908'429));
    EXPECT_FALSE(DeviceCapabilities{.physicalMemoryBytes = 4LL << 30}.canFitWeights(2'821'225'472));
    EXPECT_FALSE(large.canOffer(*ModelCatalog::item("qwen3.5-35b-a3b-q4")));
}

} // namespace
} // namespace Harnwick
