#include "Core/Settings/SettingsStore.h"
#include "Features/LibraryIndex/LibraryIndexService.h"
#include "Features/LibraryIndex/SemanticPageSearchService.h"
#include "Features/LibraryIndex/SemanticSearchService.h"
#include "Platform/Inference/SentenceEmbedder.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

#include <thread>

namespace Harnwick {
namespace {

using namespace testing;

/// Points every text the same way, and counts what it was given. It can be told to fail, as a missing model does.
struct CountingEmbeddings : EmbeddingProvider {
    std::string modelName() const override { return "counting"; }
    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override {
        if (fails)
            throw std::runtime_error("The model is gone.");
        ++calls;
        embedded += texts.size();
        co_return mapped(texts, [](const std::string& text) {
            return Embedding{1, static_cast<float>(std::ranges::count(text, 'x'))};
        });
    }

    bool fails = false;
    std::size_t calls = 0;
    std::size_t embedded = 0;
};

struct LibraryIndex : Test {
    LibraryIndex() { settings.storeEmbeddings.set(true); }
    explicit LibraryIndex(EmbeddingProvider& provider) : embeddings(provider) { settings.storeEmbeddings.set(true); }

    std::size_t run(bool isPrivate = false) { return wait(service.ingestLibrary(isPrivate)); }

    /// Each chunk as "kind | title | source | text".
    std::vector<std::string> index() {
        return mapped(store.table<EmbeddingChunk>().all(), [](const EmbeddingChunk& chunk) {
            return fmt::format("{} | {} | {} | {}", chunk.kind, chunk.pageTitle, chunk.sourceURLString, chunk.text);
        });
    }

    void addChat(std::string title, Date updatedAt, bool isPrivate = false) {
        const auto chat = store.table<AIConversation>().insert(
            {.title = title, .createdAt = updatedAt, .updatedAt = updatedAt, .isPrivate = isPrivate});
        store.table<AIMessage>().insert({.role = "user", .content = "asked in " + title, .conversation = chat.rowID});
        store.table<AIMessage>().insert({.role = "assistant", .content = "answered", .conversation = chat.rowID});
    }

    Path saveDownload(std::string_view bytes, std::string_view name) {
        return downloads.saveData(bytes, name, URL("https://files.example/" + std::string(name)), std::nullopt);
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    TemporaryDirectory folder;
    RecordStore store;
    VectorStore vectors{store};
    CountingEmbeddings model;
    EmbeddingProvider& embeddings = model;
    RAGEngine rag{vectors, embeddings, settings};
    BookmarkStore bookmarks{store};
    NoteStore notes{store};
    ConversationStore conversations{store, settings};
    DownloadReservations reservations;
    DownloadManager downloads{store, reservations, folder.path() / "Downloads"};
    ResearchEngine research{store};
    std::map<std::string, std::string> pdfTexts;
    LibraryIndexService service{{
        .rag = rag,
        .vectors = vectors,
        .settings = settings,
        .bookmarks = bookmarks,
        .notes = notes,
        .conversations = conversations,
        .downloads = downloads,
        .research = research,
        .readPDF = [this](Path path) -> Task<std::string> {
            const auto found = pdfTexts.find(path.filename().stem().string());
            if (found == pdfTexts.end())
                throw std::runtime_error("Not a PDF.");
            co_return found->second;
        },
    }};
};

TEST_F(LibraryIndex, EachRecordBecomesTheTextThatStandsForIt) {
    bookmarks.add(URL("https://bread.example/"), "Sourdough", std::nullopt, {"x", "y"});
    store.table<Bookmark>().insert({});
    const auto withEmptySource = store.table<Note>().insert({.title = "Empty", .markdown = "e", .sourceURLString = ""});
    const auto withoutSource = store.table<Note>().insert({.title = "Keyless", .markdown = "k"});
    const auto start = Date::now() - 1h;
    for (std::size_t number = 0; number <= LibraryIndexService::mostChats; ++number)
        addChat(fmt::format("Chat {}", number), start + std::chrono::seconds(static_cast<int>(number)));
    addChat("Secret", start + 5min, true);
    saveDownload("the oldest, never read", "oldest.txt");
    for (int number = 0; number < 25; ++number)
        saveDownload("PK", fmt::format("filler {}.zip", number));
    pdfTexts = {{"REPORT", "Quarterly figures"}, {"scan", ""}};
    saveDownload("%PDF", "REPORT.PDF");
    saveDownload("%PDF", "scan.pdf");
    std::string long_;
    for (int line = 0; long_.size() < 50'000; ++line)
        long_ += fmt::format("Line {} of the long file.\r\n", line);
    saveDownload(long_, "long.txt");
    saveDownload("caf\xe9 cr\xe8me", "latin.txt");
    saveDownload("PK\x03\x04", "archive.zip");
    const auto project = research.createProject("Winter tyres");

    // Two bookmarks, two notes, 40 chats, 29 downloads (the PDF without text is not one) and the project.
    EXPECT_EQ(run(), 2 + 2 + 40 + 29 + 1);

    const auto chunks = index();
    const auto has = [&](const std::string& line) { return std::ranges::count(chunks, line); };
    EXPECT_EQ(has("bookmark | Sourdough | https://bread.example/ | Sourdough\nhttps://bread.example/\nx y"), 1);
    // A note's title stands alone as well.
    EXPECT_EQ(has("note | Empty |  | Empty"), 1);
    EXPECT_EQ(has("note | Empty |  | Empty\ne"), 1);
    EXPECT_EQ(has("note | Keyless | note://" + withoutSource.id.string() + " | Keyless\nk"), 1);
    EXPECT_THAT(withoutSource.id.string(),
                MatchesRegex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"));
    EXPECT_EQ(
        has("chat | Chat 40 | chat://" + conversations.recent(1).at(0).id.string() + " | asked in Chat 40\nanswered"),
        1);
    EXPECT_THAT(chunks, Not(Contains(HasSubstr("Chat 0 "))));
    EXPECT_THAT(chunks, Not(Contains(HasSubstr("Secret"))));
    EXPECT_EQ(has("download | REPORT.PDF | https://files.example/REPORT.PDF | Quarterly figures"), 1);
    EXPECT_THAT(chunks, Not(Contains(HasSubstr("scan.pdf"))));
    EXPECT_THAT(chunks, Not(Contains(HasSubstr("oldest"))));
    EXPECT_EQ(has("download | latin.txt | https://files.example/latin.txt | latin.txt"), 1);
    EXPECT_EQ(has("download | archive.zip | https://files.example/archive.zip | archive.zip"), 1);
    EXPECT_EQ(has("research | Winter tyres | research://" + project.id.string() + " | Winter tyres"), 1);

    // 20,000 characters, each line break of two bytes one of them, in chunks of at most 800 that overlap, each
    // beginning and ending between words: together they hold the text to its 20,000th character, and none beyond.
    const auto text = Text::prefix(long_, 20'000);
    std::size_t covered = 0;
    std::size_t at = 0;
    for (const auto& chunk : store.table<EmbeddingChunk>().where(&EmbeddingChunk::pageTitle, "long.txt").all()) {
        EXPECT_LE(Text::count(chunk.text), 800U);
        at = text.find(chunk.text, chunk.chunkNumber == 0 ? 0 : at + 1);
        ASSERT_NE(at, std::string_view::npos) << chunk.text;
        EXPECT_LE(at, covered) << chunk.text;
        EXPECT_TRUE(at == 0 || Text::isWhitespace(text[at - 1])) << chunk.text;
        const auto end = at + chunk.text.size();
        EXPECT_TRUE(end == text.size() || Text::isWhitespace(text[end])) << chunk.text;
        covered = std::max(covered, end);
    }
    EXPECT_EQ(covered, text.size());
    EXPECT_THAT(withEmptySource.sourceURLString, Optional(std::string()));
}

TEST_F(LibraryIndex, ARunReplacesEarlierRunsAndTakesOutWhatIsGone) {
    const auto note = notes.create({.title = "Sourdough", .markdown = "Feed the starter."});
    notes.create({.title = "Kept", .markdown = "Still here."});
    bookmarks.add(URL("https://tyres.example/"), "Tyres");
    const EmbeddingChunk page{.sourceURLString = "https://news.example/", .text = "A page.", .kind = "web page"};
    vectors.upsert({page});
    run();
    const auto first = index();
    run();
    EXPECT_THAT(index(), UnorderedElementsAreArray(first));

    notes.remove(note);
    bookmarks.remove(URL("https://tyres.example/"));
    run();
    const auto kept = "note | Kept | note://" + notes.all().at(0).id.string() + " | Kept";
    EXPECT_THAT(index(),
                UnorderedElementsAre(kept, kept + "\nStill here.", "web page |  | https://news.example/ | A page."));
}

TEST_F(LibraryIndex, PrivateBrowsingEmbeddingsOffAndAMissingModelLoseNothing) {
    notes.create({.title = "Sourdough", .markdown = "Feed the starter."});
    EXPECT_EQ(run(true), 0U);
    EXPECT_EQ(model.calls, 0U);
    settings.storeEmbeddings.set(false);
    EXPECT_EQ(run(), 0U);
    EXPECT_THAT(wait(service.search("starter")), IsEmpty());
    EXPECT_THAT(index(), IsEmpty());

    settings.storeEmbeddings.set(true);
    run();
    const auto indexed = index();
    notes.create({.title = "Rye", .markdown = "Rest the dough."});
    model.fails = true;
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_EQ(index(), indexed);
}

TEST_F(LibraryIndex, ASearchAfterReplacementsFindsOnlyWhatIsStored) {
    for (int copy = 0; copy < 20; ++copy)
        notes.create({.title = fmt::format("Note {}", copy), .markdown = "xxxx"});
    run();
    EXPECT_THAT(wait(service.search("xxxx")), SizeIs(8));
    for (int round = 0; round < 3; ++round)
        run();
    const auto hits = wait(service.search("xxxx"));
    EXPECT_THAT(hits, SizeIs(8));
    std::set<std::string> titles;
    for (const auto& hit : hits)
        titles.insert(hit.chunk.pageTitle);
    EXPECT_EQ(titles.size(), 8U);
}

/// With the model that is installed with the program.
struct LibraryIndexByMeaning : LibraryIndex {
    LibraryIndexByMeaning() : LibraryIndex(sentenceEmbeddings()) {}

    void SetUp() override {
        if (!SentenceEmbedder::shared().isAvailable())
            GTEST_SKIP() << "The embedding model is not installed.";
    }
};

TEST_F(LibraryIndexByMeaning, FindsNotesByWhatTheyMeanAndNotByWhatTheyDoNot) {
    notes.create({.title = "Python tips"});
    // Found by its title's meaning, which the lines under it do not share, and as one row.
    notes.create({.title = "Holiday ideas", .markdown = "Book the sleeper train early; ask Sam about the cottage."});
    notes.create({.title = "Sourdough",
                  .markdown = "Feed the starter with flour and water, then let the dough rise overnight."});
    notes.create({.title = "Garden", .markdown = "Prune the roses in late winter, before the buds swell."});
    notes.create({.title = "Ferry", .markdown = "The first boat leaves the harbour at six every morning."});
    run();

    struct Case {
        std::string query;
        std::string note;
        bool isFound;
    };
    const Case cases[] = {
        {"programming advice", "Python tips", true},  {"best practices in programming", "Python tips", true},
        {"baking bread at home", "Sourdough", true},  {"when to cut back rose bushes", "Garden", true},
        {"what time do boats depart", "Ferry", true}, {"programming advice", "Garden", false},
        {"baking bread at home", "Ferry", false},     {"vacation plans", "Holiday ideas", true},
        {"Urlaubsplanung", "Holiday ideas", true},
    };
    for (const auto& [query, note, isFound] : cases) {
        const auto hits = rerank(query, wait(service.search(query)));
        EXPECT_EQ(std::ranges::count(hits, note, [](const RankedChunk& hit) { return hit.chunk.pageTitle; }),
                  isFound ? 1 : 0)
            << query << " / " << note;
    }
}

TEST_F(LibraryIndex, HistorySearchKeepsTheEnginesOrderAndCutsByDate) {
    const auto now = Date::now();
    vectors.upsert(
        {{.pageTitle = "old", .createdAt = now - 1s, .text = "x", .embedding = {1, 1}, .embeddingModel = "counting"},
         {.pageTitle = "new", .createdAt = now, .text = "xx", .embedding = {1, 2}, .embeddingModel = "counting"}});
    SemanticSearchService history(rag, settings);
    const auto titles = [&](std::optional<Date> since) {
        return mapped(wait(history.search("xx", since)), &SemanticHit::pageTitle);
    };
    EXPECT_THAT(titles(std::nullopt), ElementsAre("new", "old"));
    EXPECT_THAT(titles(now), ElementsAre("new"));
    settings.storeEmbeddings.set(false);
    EXPECT_THAT(titles(std::nullopt), IsEmpty());
}

struct PageSearch : Test {
    static PageContent page(std::string readerText, std::vector<std::string> paragraphs = {}) {
        auto content = PageContent::empty(URL("https://example.com/"), "Page");
        content.readerText = std::move(readerText);
        content.paragraphs = std::move(paragraphs);
        return content;
    }

    std::vector<PageExcerpt> ranked(std::string query, PageContent content) {
        return wait(service.ranked(std::move(query), std::move(content)));
    }

    CountingEmbeddings model;
    SemanticPageSearchService service{model};
};

TEST_F(PageSearch, WithoutTheModelWordsAndTheQueryItselfDecide) {
    model.fails = true;
    const auto scores = [&](std::string query, std::string text) {
        return mapped(ranked(std::move(query), page(std::move(text))), &PageExcerpt::score);
    };
    EXPECT_THAT(scores("battery life span", "The Battery's life, and its span."), ElementsAre(1.0F));
    EXPECT_THAT(scores("battery life span", "Battery life is long."), ElementsAre(FloatNear(0.6667F, 1e-4)));
    EXPECT_THAT(scores("Battery Life", "Long BATTERY LIFE."), ElementsAre(1.0F));
    EXPECT_THAT(scores("on it", "Carry on, it is fine; ON IT."), ElementsAre(0.55F));
    EXPECT_THAT(scores("café", "The cafe opens."), ElementsAre(0.55F));
    EXPECT_THAT(scores("solar", "Nothing shared."), IsEmpty());
    EXPECT_THAT(scores(" a ", "a a a"), IsEmpty());
    EXPECT_THAT(ranked("two", page("", {"One.", "Two."})), ElementsAre(PageExcerpt{"One.\nTwo.", 1.0F}));
    EXPECT_THAT(ranked("two", page("  \n ", {"Two."})), IsEmpty());
}

TEST_F(PageSearch, KeepsTheEightBestInPageOrderAndEmbedsAPageOnce) {
    std::string text;
    for (int passage = 0; passage < 10; ++passage)
        text += fmt::format("{:<360}", fmt::format("Passage {} about harbour ferries.", passage));
    const auto first = ranked("harbour ferries", page(text));
    ASSERT_THAT(first, SizeIs(8));
    for (std::size_t index = 0; index < first.size(); ++index) {
        EXPECT_TRUE(first[index].text.starts_with(fmt::format("Passage {} ", index))) << first[index].text;
        EXPECT_LE(Text::count(first[index].text), 500U);
    }
    const auto embeddedOnce = model.embedded;
    EXPECT_EQ(embeddedOnce, 1 + 10);
    ranked("ferries", page(text));
    EXPECT_EQ(model.embedded, embeddedOnce + 1);
}

/// Points a passage about ferries, or a search for boats, one way and everything else another.
struct TopicEmbeddings : EmbeddingProvider {
    std::string modelName() const override { return "topics"; }
    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override {
        embedded += texts.size();
        co_return mapped(texts, [](const std::string& text) {
            const bool isAboutFerries =
                text.find("ferr") != std::string::npos || text.find("boat") != std::string::npos;
            return Embedding{isAboutFerries ? 1.0F : 0.0F, isAboutFerries ? 0.0F : 1.0F};
        });
    }
    float leastSimilarity() const override { return 0.5F; }

    std::size_t embedded = 0;
};

struct LongPageSearch : Test {
    /// 30 passages, a sentence each, of which every fourth is about ferries.
    static PageContent longPage() {
        auto content = PageContent::empty(URL("https://example.com/"), "Page");
        for (int passage = 0; passage < 30; ++passage) {
            const auto text = passage % 4 == 3 ? fmt::format("Passage {} on the ferry timetable.", passage)
                                               : fmt::format("Passage {} on the weather.", passage);
            content.readerText += fmt::format("{:<450}", text);
        }
        return content;
    }

    static std::vector<std::string> starts(const std::vector<PageExcerpt>& excerpts) {
        return mapped(excerpts, [](const PageExcerpt& excerpt) { return excerpt.text.substr(0, 10); });
    }

    TopicEmbeddings model;
    SemanticPageSearchService service{model};
    std::vector<std::vector<PageExcerpt>> soFar;
};

TEST_F(LongPageSearch, ReadAheadLeavesAQueryOnlyItselfToEmbed) {
    wait(service.read(longPage()));
    EXPECT_EQ(service.reading.get(), (SemanticPageSearchService::Reading{.read = 30, .total = 30}));
    const auto embedded = model.embedded;
    const auto found =
        wait(service.ranked("boat crossings", longPage(), [&](auto excerpts) { soFar.push_back(excerpts); }));
    EXPECT_EQ(model.embedded, embedded + 1);
    EXPECT_THAT(soFar, IsEmpty());
    EXPECT_THAT(starts(found), ElementsAre("Passage 3 ", "Passage 7 ", "Passage 11", "Passage 15", "Passage 19",
                                           "Passage 23", "Passage 27"));
}

TEST_F(LongPageSearch, WhatIsShownWhileReadingIsWhatTheWholePageGivesSoFar) {
    const auto found =
        wait(service.ranked("boat crossings", longPage(), [&](auto excerpts) { soFar.push_back(excerpts); }));
    ASSERT_THAT(found, SizeIs(7));
    // Before the first part and after each but the last, in page order, each a passage of the end with its score.
    ASSERT_THAT(soFar, SizeIs(4));
    EXPECT_THAT(starts(soFar[0]), IsEmpty());
    EXPECT_THAT(starts(soFar[1]), ElementsAre("Passage 3 ", "Passage 7 "));
    EXPECT_THAT(starts(soFar[3]),
                ElementsAre("Passage 3 ", "Passage 7 ", "Passage 11", "Passage 15", "Passage 19", "Passage 23"));
    for (const auto& shown : soFar) {
        for (const auto& excerpt : shown)
            EXPECT_THAT(found, Contains(excerpt));
    }
}

/// Embeds in turn on a thread of its own, as the model does, so that a reading and a find take turns; a part of a
/// page takes a while, much longer than scoring it.
struct ThreadedTopicEmbeddings : TopicEmbeddings {
    Task<std::vector<Embedding>> embed(std::vector<std::string> texts) override {
        co_await queue.run([many = texts.size() > 1] {
            if (many)
                std::this_thread::sleep_for(50ms);
        });
        co_return co_await TopicEmbeddings::embed(std::move(texts));
    }

    WorkQueue queue;
};

TEST(LongPageSearchBesideTheScreensReading, EachPartReadIsShownWhoeverReadIt) {
    ThreadedTopicEmbeddings model;
    SemanticPageSearchService service{model};
    // Every fourth passage is about ferries: two in each part of eight that is read.
    std::vector<std::size_t> shown;
    TaskScope screen;
    screen.spawn(service.read(LongPageSearch::longPage()));
    const auto found = wait(service.ranked("boat crossings", LongPageSearch::longPage(),
                                           [&](auto excerpts) { shown.push_back(excerpts.size()); }));
    ASSERT_THAT(found, SizeIs(7));
    // From the part read when the query's own vector came, each part, until the whole page is read.
    ASSERT_THAT(shown, Not(IsEmpty())) << "nothing was shown while the page was read";
    for (std::size_t index = 1; index < shown.size(); ++index)
        EXPECT_EQ(shown[index], shown[index - 1] + 2) << testing::PrintToString(shown);
}

TEST_F(LongPageSearch, AStoppedReadingLeavesTheRestToTheWordsAndGoesOnAtTheNextFind) {
    const auto found = wait(service.ranked("boat timetable", longPage(), [&](auto excerpts) {
        soFar.push_back(excerpts);
        if (soFar.size() == 2)
            service.stopReading();
    }));
    EXPECT_EQ(service.reading.get(), (SemanticPageSearchService::Reading{.read = 8, .total = 30, .isStopped = true}));
    EXPECT_EQ(model.embedded, 1 + 8);
    // The words find each passage that has the timetable; the meaning raises those that are read.
    EXPECT_THAT(mapped(found, &PageExcerpt::score), ElementsAre(1.0F, 1.0F, 0.5F, 0.5F, 0.5F, 0.5F, 0.5F));
    wait(service.ranked("boat timetable", longPage()));
    EXPECT_TRUE(service.reading.get().isDone());
    EXPECT_EQ(model.embedded, 1 + 30 + 1);
}

TEST(SemanticFind, TheFindTextIsTheFirstLineOfTheExcerpt) {
    const std::pair<std::string, std::string> cases[] = {
        {"end of one.\n\nThe next paragraph", "end of one."},
        {"\n\nThe next paragraph", "The next paragraph"},
        {std::string(100, 'a'), std::string(80, 'a')},
        {"é\r\nb", "é"},
    };
    for (const auto& [excerpt, expected] : cases)
        EXPECT_EQ(SemanticPageSearchService::findText(excerpt), expected) << excerpt;
    EXPECT_THAT(SemanticPageSearchService::findTexts("\nthe Mozilla Corporation . [2]\nMore"),
                ElementsAre("the Mozilla Corporation . [2]", "the Mozilla Corporation .", "the Mozilla Corporation",
                            "the Mozilla"));
    EXPECT_THAT(SemanticPageSearchService::findTexts(" \n "), IsEmpty());
}

TEST(SemanticFind, TheInstalledModelFindsAParaphrase) {
    if (!SentenceEmbedder::shared().isAvailable())
        GTEST_SKIP() << "The embedding model is not installed.";
    SemanticPageSearchService service;
    auto content = PageContent::empty(URL("https://example.com/"), "Page");
    content.readerText = fmt::format("{:<420}{:<420}", "Interest rates rose again at the central bank.",
                                     "A monthly tablet protects dogs against fleas and worms.");
    const auto found = wait(service.ranked("How do I keep my canine from getting parasites?", content));
    ASSERT_THAT(found, Not(IsEmpty()));
    EXPECT_THAT(found[0].text, HasSubstr("fleas"));
}

} // namespace
} // namespace Harnwick
