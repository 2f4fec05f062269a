#include "Features/Downloads/DownloadFileName.h"
#include "Features/Downloads/DownloadManager.h"
#include "Features/Downloads/MediaDownloadPolicy.h"
#include "Features/Downloads/PrintPDFService.h"
#include "Platform/Storage/Files.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

TEST(DownloadFileNameTest, AHostileNameBecomesOneHarmlessName) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"  ", "download"},
        {"a/b/report.pdf", "report.pdf"},
        {"../../.bashrc", ".bashrc"},
        {"dir/..", "download"},
        {std::string("safe.txt\0/../../evil", 20), "safe.txt"},
        {"line\nbreak\x7f.txt", "linebreak.txt"},
        {"bad\xff.txt", "bad\xef\xbf\xbd.txt"},
    };
    for (const auto& [suggested, expected] : cases)
        EXPECT_EQ(DownloadFileName::base(suggested), expected) << suggested;
}

TEST(DownloadFileNameTest, ALongNameLeavesRoomForANumberAndKeepsItsExtension) {
    std::string long_;
    for (int i = 0; i < 200; ++i)
        long_ += "é";
    const auto name = DownloadFileName::numbered(DownloadFileName::base(long_ + ".pdf"), 4'000'000'000u);
    EXPECT_LE(name.size(), DownloadFileName::mostBytes);
    EXPECT_TRUE(name.ends_with("-4000000000.pdf"));
    EXPECT_TRUE(Text::isValidUTF8(name));
}

TEST(DownloadFileNameTest, TheNumberGoesBeforeTheLastExtension) {
    EXPECT_EQ(DownloadFileName::numbered("report.pdf", 2), "report-2.pdf");
    EXPECT_EQ(DownloadFileName::numbered("README", 1), "README-1");
    EXPECT_EQ(DownloadFileName::numbered("archive.tar.gz", 1), "archive.tar-1.gz");
    EXPECT_EQ(DownloadFileName::numbered(".bashrc", 1), ".bashrc-1");
}

class DownloadManagerTest : public testing::Test {
protected:
    DownloadManager window(DownloadReservations& reservations) {
        return DownloadManager(store, reservations, folder.path() / "Downloads");
    }

    std::vector<std::string> names(const DownloadManager& manager) const {
        std::vector<std::string> result;
        for (const auto& record : manager.items())
            result.push_back(record.filename + " " + std::string(rawValue(record.status)));
        return result;
    }

    TemporaryDirectory folder;
    RecordStore store;
    DownloadReservations reservations;
    DownloadManager downloads{store, reservations, folder.path() / "Downloads"};
};

TEST_F(DownloadManagerTest, RunningDownloadsNeverShareANameAcrossWindows) {
    DownloadManager other(store, reservations, folder.path() / "Downloads");
    Files::createDirectory(downloads.directory());
    Files::write(downloads.directory() / "taken.pdf", "mine");
    std::filesystem::create_symlink(folder.path() / "nowhere", downloads.directory() / "link.pdf");

    const auto first = wait(downloads.handle(1, {"report.pdf"}, false));
    const auto second = wait(other.handle(1, {"report.pdf"}, false));
    const auto third = wait(downloads.handle(2, {"x/report.pdf"}, false));
    EXPECT_EQ(first->filename(), "report.pdf");
    EXPECT_EQ(second->filename(), "report-1.pdf");
    EXPECT_EQ(third->filename(), "report-2.pdf");
    EXPECT_EQ(wait(downloads.handle(3, {"taken.pdf"}, false))->filename(), "taken-1.pdf");
    EXPECT_EQ(wait(downloads.handle(4, {"link.pdf"}, false))->filename(), "link-1.pdf");
    EXPECT_EQ(first->parent_path(), downloads.directory());

    // A finished name stays taken by its file; a failed one is free again.
    Files::write(*first, "12345");
    EXPECT_EQ(downloads.finish(1), "report.pdf");
    EXPECT_EQ(downloads.finish(1), std::nullopt);
    downloads.fail(2);
    EXPECT_EQ(wait(downloads.handle(5, {"report.pdf"}, false))->filename(), "report-2.pdf");
    EXPECT_EQ(downloads.items().at(0).sourceURLString, "");
    downloads.refresh();
    EXPECT_EQ(downloads.totalSize(), 5);
}

TEST_F(DownloadManagerTest, ARecordFollowsItsDownloadToTheEnd) {
    std::vector<std::string> completed;
    downloads.onCompleted = [&](const std::string& name) { completed.push_back(name); };
    const auto path =
        wait(downloads.handle(1, {"a.bin", URL("https://files.example/a.bin"), "application/octet-stream"}, false));
    ASSERT_EQ(downloads.items().size(), 1u);
    EXPECT_EQ(downloads.items()[0].sourceURLString, "https://files.example/a.bin");
    EXPECT_EQ(downloads.items()[0].mimeType, "application/octet-stream");
    EXPECT_EQ(downloads.items()[0].status, DownloadStatus::downloading);
    EXPECT_EQ(downloads.items()[0].progress, 0);

    Files::write(*path, "contents");
    downloads.finish(1);
    EXPECT_THAT(completed, ElementsAre("a.bin"));
    EXPECT_EQ(downloads.items()[0].status, DownloadStatus::completed);
    EXPECT_EQ(downloads.items()[0].byteCount, 8);
    EXPECT_EQ(downloads.items()[0].progress, 1);

    wait(downloads.handle(2, {"b.bin"}, false));
    downloads.fail(2);
    downloads.fail(2);
    EXPECT_THAT(names(downloads), ElementsAre("b.bin failed", "a.bin completed"));

    downloads.clearAll();
    EXPECT_TRUE(downloads.items().empty());
    EXPECT_EQ(downloads.totalSize(), 0);
    EXPECT_TRUE(Files::exists(*path));
}

TEST_F(DownloadManagerTest, APrivateDownloadWaitsForTheUserAndIsReplacedByTheNext) {
    std::optional<std::optional<Path>> first;
    std::optional<std::optional<Path>> second;
    TaskScope tasks;
    tasks.spawn([&]() -> Task<> { first = co_await downloads.handle(1, {"x.zip", URL("https://a.example/")}, true); });
    EXPECT_EQ(downloads.pendingPrivateConfirmation()->filename, "x.zip");
    tasks.spawn([&]() -> Task<> { second = co_await downloads.handle(2, {"x.zip"}, true); });
    runUntil([&] { return first.has_value(); });
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_EQ(downloads.pendingPrivateConfirmation()->filename, "x-1.zip");
    EXPECT_TRUE(downloads.items().empty());
    EXPECT_EQ(downloads.finish(1), std::nullopt);

    downloads.confirmPrivateDownload();
    runUntil([&] { return second.has_value(); });
    EXPECT_EQ((*second)->filename(), "x-1.zip");
    EXPECT_FALSE(downloads.pendingPrivateConfirmation());
    ASSERT_EQ(downloads.items().size(), 1u);
    EXPECT_EQ(downloads.items()[0].sourceURLString, "");
    EXPECT_EQ(downloads.items()[0].mimeType, std::nullopt);

    // The refused name is free again.
    EXPECT_EQ(wait(downloads.handle(3, {"x.zip"}, false))->filename(), "x.zip");
}

TEST_F(DownloadManagerTest, ClosingTheWindowRefusesTheQuestionAndFreesItsName) {
    std::optional<std::optional<Path>> answer;
    {
        DownloadManager closing(store, reservations, folder.path() / "Downloads");
        TaskScope tasks;
        tasks.spawn([&]() -> Task<> { answer = co_await closing.handle(1, {"x.zip"}, true); });
    }
    EXPECT_EQ(wait(downloads.handle(1, {"x.zip"}, false))->filename(), "x.zip");
}

TEST_F(DownloadManagerTest, DownloadsCutOffByAnEarlierProcessFailOnceAtStart) {
    store.table<DownloadRecord>().insert(
        {.filename = "old.bin", .localPath = "/nowhere/old.bin", .status = DownloadStatus::downloading});
    DownloadReservations nextProcess;
    auto first = window(nextProcess);
    EXPECT_THAT(names(first), ElementsAre("old.bin failed"));

    // A second window of that process must leave the downloads of the first running.
    wait(first.handle(1, {"new.bin"}, false));
    auto second = window(nextProcess);
    EXPECT_THAT(names(second), ElementsAre("new.bin downloading", "old.bin failed"));
}

TEST_F(DownloadManagerTest, SavedFilesNeverReplaceAnother) {
    Files::createDirectory(downloads.directory());
    Files::write(downloads.directory() / "page.pdf", "theirs");
    std::vector<std::string> completed;
    downloads.onCompleted = [&](const std::string& name) { completed.push_back(name); };

    const auto saved = downloads.saveData("%PDF", "page.pdf", std::nullopt, "application/pdf");
    EXPECT_EQ(saved.filename(), "page-1.pdf");
    EXPECT_EQ(Files::read(downloads.directory() / "page.pdf"), "theirs");
    EXPECT_EQ(Files::read(saved), "%PDF");

    Files::write(folder.path() / "made.txt", "made");
    const auto moved = downloads.saveFile(folder.path() / "made.txt", "page.pdf", std::nullopt, std::nullopt);
    EXPECT_EQ(moved.filename(), "page-2.pdf");
    EXPECT_EQ(Files::read(moved), "made");
    EXPECT_FALSE(Files::exists(folder.path() / "made.txt"));
    EXPECT_THAT(completed, IsEmpty());
    EXPECT_THAT(names(downloads), ElementsAre("page-2.pdf completed", "page-1.pdf completed"));
    EXPECT_EQ(downloads.totalSize(), 8);

    EXPECT_THROW(downloads.saveFile(folder.path() / "missing", "gone.txt", std::nullopt, std::nullopt), FileError);
    EXPECT_EQ(downloads.items().size(), 2u);
}

TEST(MediaDownloadPolicyTest, OnlyOrdinaryWebFilesMayBeSaved) {
    const std::string streaming = "Streaming video sites don’t provide a downloadable file. This app will not bypass "
                                  "DRM or site protections. If a page hosts a real .mp4 (or similar) link, Save Video "
                                  "will fetch that file.";
    const std::string notAFile = "This video isn’t a regular web file, so it can’t be saved.";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"https://www.youtube.com/watch?v=1", streaming},
        {"https://M.YouTube.com/watch?v=1", streaming},
        {"https://youtu.be/1", streaming},
        {"https://notyoutube.com/a.mp4", std::nullopt},
        {"blob:https://site.example/1", streaming},
        {"data:video/mp4;base64,AA", streaming},
        {"file:///home/a.mp4", notAFile},
        {"ftp://files.example/a.mp4", notAFile},
        {"https://files.example/a.txt", std::nullopt},
        {"http://files.example/a.mp4", std::nullopt},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(MediaDownloadPolicy::refusalMessage(URL(address)), expected) << address;
    EXPECT_TRUE(MediaDownloadPolicy::isDirectMediaFile(URL("https://a.example/CLIP.MP4")));
    EXPECT_FALSE(MediaDownloadPolicy::isDirectMediaFile(URL("https://a.example/clip")));
}

TEST(PrintPDFServiceTest, APageTitleBecomesAShortFileName) {
    EXPECT_EQ(PrintPDFService::filename("News 28/12/2026"), "News 28-12-2026.pdf");
    EXPECT_EQ(PrintPDFService::filename(""), "Page.pdf");
    EXPECT_EQ(PrintPDFService::filename(std::string(50, 'a')), std::string(40, 'a') + ".pdf");
    EXPECT_EQ(PrintPDFService::filename("Ünïcödé ☕ " + std::string(40, 'b')),
              "Ünïcödé ☕ " + std::string(30, 'b') + ".pdf");
}

TEST(PrintPDFServiceTest, AHostileTitleNamesAVisibleFileInTheFolder) {
    const std::pair<std::string, std::string> cases[] = {
        {"..", "Page.pdf"},         {". . .hidden", "hidden.pdf"},        {"/", "-.pdf"},
        {"..\\..\\x", "-..-x.pdf"}, {std::string("a\0b", 3), "ab.pdf"},   {"\u200f\u202eevil\u202c", "evil.pdf"},
        {"\u200f", "Page.pdf"},     {"tab\tand\nline", "tabandline.pdf"},
    };
    for (const auto& [title, expected] : cases)
        EXPECT_EQ(PrintPDFService::filename(title), expected) << title;
}

} // namespace
} // namespace Harnwick
