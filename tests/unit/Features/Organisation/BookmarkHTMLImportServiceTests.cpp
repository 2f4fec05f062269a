#include "Core/Utilities/HarnwickError.h"
#include "Features/Organisation/BookmarkHTMLImportService.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

constexpr std::string_view html = R"html(<!DOCTYPE NETSCAPE-Bookmark-file-1>
<DL><p>
    <DT><H3>Astronomy</H3>
    <DL><p>
        <DT><A HREF="https://comets.example/halley">Halley</A>
        <DT><A HREF="https://moons.example/europa">Europa</A>
        <DT><A HREF="https://rings.example/saturn">Saturn</A>
        <DT><A HREF="javascript:void(0)">Night mode</A>
    </DL><p>
</DL><p>
)html";

constexpr std::string_view chromium = R"({"roots": {"bookmark_bar": {"type": "folder", "name": "Bar", "children": [
    {"type": "url", "name": "Tides", "url": "https://tides.example/"}]}}})";

class BookmarkImport : public testing::Test {
protected:
    RecordStore store;
    BookmarkStore bookmarks{store};
    BookmarkHTMLImportService service{bookmarks};
};

TEST_F(BookmarkImport, CountsWhatItAddsAndAddsItOnce) {
    EXPECT_EQ(service.importHTML(html), 3u);
    EXPECT_EQ(service.importHTML(html), 0u);
    EXPECT_EQ(service.importAny(html), 0u);
    EXPECT_EQ(service.importChromiumJSON(chromium), 1u);
    EXPECT_EQ(bookmarks.bookmarks().size(), 4u);
}

TEST_F(BookmarkImport, TakesOnlyTheBookmarksOfAFileThatHoldsHistoryToo) {
    const auto takeout = R"({"Browser History": [{"title": "T", "url": "https://tides.example/", "time_usec": 1}]})";
    EXPECT_EQ(service.importAny(takeout), 0u);
    EXPECT_TRUE(bookmarks.bookmarks().empty());
}

TEST_F(BookmarkImport, RefusesJSONThatIsNoChromiumFile) {
    const auto notChromium =
        "Not a Chromium Bookmarks file: it holds no bookmark folders, so nothing can be imported from it.";
    const auto unreadable =
        "The JSON file could not be read, as it is damaged or not valid JSON. Nothing can be imported from it.";
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"[1, 2]", notChromium},
        {"[]", notChromium},
        {"{\"roots\": ", unreadable},
        {"", unreadable},
    };
    for (const auto& [data, sentence] : rows) {
        try {
            service.importChromiumJSON(data);
            ADD_FAILURE() << data;
        } catch (const HarnwickError& error) {
            EXPECT_EQ(error.what(), sentence) << data;
            EXPECT_EQ(error.kind(), HarnwickError::Kind::fileUnsupported) << data;
        }
    }
    EXPECT_TRUE(bookmarks.bookmarks().empty());
}

} // namespace
} // namespace Harnwick
