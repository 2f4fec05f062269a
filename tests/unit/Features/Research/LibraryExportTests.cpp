#include "Features/Research/CitationService.h"
#include "Features/Research/NotesExportService.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

TEST(Citations, AreNumberedFromOneWithTheirFirst240Characters) {
    auto withHost = PageContent::empty(URL("https://tarn.example/a"), "Tarn");
    withHost.readerText = std::string(300, 'r');
    auto withoutHost = PageContent::empty(URL("file:///home/me/a.html"), "Local page");
    withoutHost.readerText = "short";
    EXPECT_EQ(CitationService::from(std::vector{withHost, withoutHost}),
              (std::vector<Citation>{{"source-1", "tarn.example", URL("https://tarn.example/a"), std::string(240, 'r')},
                                     {"source-2", "Local page", URL("file:///home/me/a.html"), "short"}}));
    const auto hits = CitationService::from(std::vector<SemanticHit>{
        {.pageTitle = "Notes", .sourceURLString = "not an address", .text = "bread"},
        {.pageTitle = "Tarn", .sourceURLString = "https://tarn.example/", .text = std::string(241, 't')},
    });
    EXPECT_EQ(hits, (std::vector<Citation>{{"chunk-1", "Notes", std::nullopt, "bread"},
                                           {"chunk-2", "Tarn", URL("https://tarn.example/"), std::string(240, 't')}}));
    EXPECT_TRUE(CitationService::from(std::vector<PageContent>{}).empty());
}

TEST(NotesExport, GivesTheStoresMarkdownAndSortedKeysWithEmptyTextsForWhatIsAbsent) {
    TemporaryDirectory folder;
    RecordStore store(folder.path() / "store");
    NoteStore notes(store);
    const NotesExportService service(notes);
    EXPECT_EQ(service.markdown(), "");
    EXPECT_EQ(service.json(), "[]");

    notes.create({.title = "Bread", .markdown = "Knead for *ten* minutes."});
    notes.create({.title = "Tides \"high\"",
                  .markdown = "Twice a day.",
                  .sourceURL = URL("https://tarn.example/tides"),
                  .quote = "The moon"});
    EXPECT_EQ(service.markdown(), NoteStore::exportMarkdown(notes.all()));
    EXPECT_EQ(service.json(), R"([
  {
    "markdown": "Twice a day.",
    "quote": "The moon",
    "source": "https://tarn.example/tides",
    "title": "Tides \"high\""
  },
  {
    "markdown": "Knead for *ten* minutes.",
    "quote": "",
    "source": "",
    "title": "Bread"
  }
])");
}

} // namespace
} // namespace Harnwick
