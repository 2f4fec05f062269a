#include "Core/Security/HandedAddress.h"
#include "Core/Security/URLValidator.h"
#include "support/TestSupport.h"

#include <fstream>

namespace Harnwick {
namespace {

/// The address that is opened, or the sentence of the refusal.
std::string outcome(const HandedAddress& address) {
    return address.url ? address.url->string() : address.refusal;
}

TEST(HandedAddress, OpensWebPagesFilesAndOwnLinksAndSaysWhyNotForTheRest) {
    const TemporaryDirectory home;
    const auto& root = home.path();
    std::filesystem::create_directories(root / "Pages/Old");
    std::ofstream(root / "Pages/tides 1.html") << "<p>High water</p>";
    std::ofstream(root / "Pages/notes:draft.html") << "<p>Draft</p>";
    std::filesystem::create_symlink(root / "Pages/tides 1.html", root / "latest.html");
    const auto file = "file://" + root.string() + "/Pages/tides%201.html";
    const auto can = "Harnwick can’t open “" + root.string();
    const std::pair<std::string, std::string> rows[] = {
        {"https://news.example/a?b=1", "https://news.example/a?b=1"},
        {"harnwick://search", "harnwick://search"},
        // A path, from the start's folder or from the root, is read as the file; a link as the file that it names.
        {"tides 1.html", file},
        {"./Old/../tides 1.html", file},
        {root.string() + "/Pages/tides 1.html", file},
        {"../latest.html", file},
        {file, file},
        {"file://localhost" + root.string() + "/Pages/Old/../tides%201.html", file},
        {"notes:draft.html", "file://" + root.string() + "/Pages/notes%3Adraft.html"},
        // What can't be opened opens nothing, and says why.
        {"gone.html", can + "/Pages/gone.html”: there is no such file."},
        {"file://" + root.string() + "/Pages/gone%20too.html", can + "/Pages/gone too.html”: there is no such file."},
        {"Old", can + "/Pages/Old”: it is a folder, not a page."},
        {"/dev/null", "Harnwick can’t open “/dev/null”: it is no file that a page can be read from."},
        {"file://harbour.example/tides.html",
         "Harnwick can’t open “file://harbour.example/tides.html”: it names a file of another computer."},
        {"ftp://files.example/a", "Harnwick can’t open “ftp://files.example/a”: it is an address of “ftp:”, and "
                                  "Harnwick opens web pages and the files of this computer only."},
        {"javascript:alert(1)", "Harnwick can’t open “javascript:alert(1)”: it is an address of “javascript:”, and "
                                "Harnwick opens web pages and the files of this computer only."},
    };
    for (const auto& [argument, expected] : rows)
        EXPECT_EQ(outcome(HandedAddress::read(argument, root / "Pages")), expected) << argument;
}

TEST(HandedAddress, SaysWhyAPageMayNotOpenAFileThatWasNotHandedOver) {
    const TemporaryDirectory home;
    const auto& root = home.path();
    std::filesystem::create_directories(root / "Pages");
    std::ofstream(root / "Pages/gulls.html") << "<p>Nine</p>";
    const auto can = "Harnwick can’t open “" + root.string();
    const std::pair<std::string, std::string> rows[] = {
        {"file://" + root.string() + "/Pages/gulls.html",
         can + "/Pages/gulls.html”: a page may open only your downloads and the files that you hand to Harnwick "
               "yourself. Open this one with Harnwick from your file manager or the command line."},
        {"file://" + root.string() + "/Pages/", can + "/Pages”: it is a folder, not a page."},
        {"file://" + root.string() + "/Pages/gone.html", can + "/Pages/gone.html”: there is no such file."},
        {"file://harbour.example/tides.html",
         "Harnwick can’t open “file://harbour.example/tides.html”: it names a file of another computer."},
    };
    for (const auto& [address, expected] : rows)
        EXPECT_EQ(HandedAddress::refusedNavigation(URL(address)), expected) << address;
}

TEST(HandedAddress, ShowsAPathAsAPersonCanReadIt) {
    const TemporaryDirectory home;
    const auto refusal = HandedAddress::read("gone\u202Egnp.html", home.path()).refusal;
    EXPECT_EQ(refusal,
              "Harnwick can’t open “" + home.path().string() + "/gone%E2%80%AEgnp.html”: there is no such file.");
    std::string deep;
    for (int level = 0; level < 100; ++level)
        deep += "deeper/";
    const auto longOne = HandedAddress::read(deep + "gone.html", "/").refusal;
    EXPECT_LT(longOne.size(), 300U);
    EXPECT_TRUE(longOne.find("…”: there is no such file.") != std::string::npos) << longOne;
}

TEST(URLValidator, ATabMayOpenAHandedFileAndNothingBesideIt) {
    const TemporaryDirectory home;
    std::filesystem::create_directories(home.path() / "Pages");
    std::ofstream(home.path() / "Pages/tides.html") << "x";
    std::ofstream(home.path() / "Pages/diary.html") << "x";
    std::filesystem::create_symlink(home.path() / "Pages/tides.html", home.path() / "link.html");
    const auto tides = URL::fromFilePath(home.path() / "Pages/tides.html");
    const auto diary = URL::fromFilePath(home.path() / "Pages/diary.html");
    EXPECT_FALSE(URLValidator::isAllowedNavigation(tides));

    URLValidator::allowHandedFile(home.path() / "link.html");
    EXPECT_TRUE(URLValidator::isAllowedNavigation(tides));
    EXPECT_TRUE(URLValidator::isAllowedNavigation(URL(tides.string() + "#high-water")));
    EXPECT_TRUE(URLValidator::isAllowedNavigation(URL::fromFilePath(home.path() / "Pages/../link.html")));
    EXPECT_FALSE(URLValidator::isAllowedNavigation(diary));
    EXPECT_FALSE(URLValidator::isAllowedNavigation(URL::fromFilePath(home.path() / "Pages")));
}

} // namespace
} // namespace Harnwick
