#include "Features/Research/ResearchWorkflow.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"
#include "unit/Features/Research/FakeWeb.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::string text(std::size_t characters, std::string_view word = "é") {
    std::string result;
    for (std::size_t i = 0; i < characters; ++i)
        result += word;
    return result;
}

class ResearchWorkflowTest : public testing::Test {
protected:
    TemporaryDirectory folder;
    RecordStore store{folder.path() / "store"};
    ResearchEngine research{store};
    NetworkTransparencyLog log{store};
    FakeWeb web;
    ResearchWorkflow flow{research, log, web.reading()};

    std::vector<std::string> logged() const {
        std::vector<std::string> entries;
        for (const auto& event : log.recent())
            entries.insert(entries.begin(), event.reason + " " + event.destination);
        return entries;
    }
};

TEST(ResearchQueries, AreTheTrimmedGoalWithTwoSuffixesAndNoneForABlankGoal) {
    EXPECT_THAT(ResearchWorkflow::queries("  AT&T plans \n"),
                ElementsAre("AT&T plans", "AT&T plans review", "AT&T plans comparison"));
    EXPECT_THAT(ResearchWorkflow::queries(" \t\n "), IsEmpty());
}

TEST_F(ResearchWorkflowTest, CitesOnlyPagesLongEnoughAndLogsEveryRequestBeforeItIsSent) {
    const std::string first = "https://one.example/", longest = "https://long.example/",
                      failing = "https://down.example/";
    web.results["AT&T plans"] =
        resultsPage({failing, "https://short.example/", first, "https://fourth.example/", "https://fifth.example/"});
    // The first page again, as the second search writes it, which is read and cited once.
    web.results["AT&T plans review"] =
        resultsPage({longest, "https://router.example/", "https://one.example#plans", "https://last.example/"});
    web.pages["https://short.example/"] = "<p>" + text(80) + "</p>";
    web.pages[first] = "<TITLE>x</TITLE><p>" + text(80, "a") + "</p>!";
    web.pages["https://last.example/"] = "<title>Last</title><h1>Last</h1><p>" + text(80, "z") + "</p>";
    web.pages[longest] = "<script>var hidden = 1;</script><p>" + text(9000, "b") + "</p>";
    web.refused = {"https://router.example/"};
    auto project = flow.start("AT&T plans");
    EXPECT_EQ(flow.completed(), std::set{ResearchStep::interpret});

    std::vector<std::string> opened;
    const auto done = wait(flow.runRemaining(project, [&](const URL& url) { opened.push_back(url.string()); }));

    EXPECT_THAT(web.searched, ElementsAre("AT&T plans", "AT&T plans review"));
    // Three new links of each search; the refused one is neither fetched nor logged.
    EXPECT_THAT(web.fetched, ElementsAre(failing, "https://short.example/", first, longest, "https://last.example/"));
    EXPECT_THAT(logged(), ElementsAre("Research search html.duckduckgo.com", "Research fetch down.example",
                                      "Research fetch short.example", "Research fetch one.example",
                                      "Research search html.duckduckgo.com", "Research fetch long.example",
                                      "Research fetch last.example"));
    EXPECT_THAT(opened, ElementsAre(first));
    EXPECT_EQ(flow.completed().size(), 7U);

    // The page's text, without the title that it does not show.
    const auto expected = "# AT&T plans\n\nSources retrieved by this app:\n\n"
                          "## [1] one.example\nhttps://one.example/\n\n> " +
                          text(80, "a") + " !\n\n## [2] long.example\nhttps://long.example/\n\n> " + text(400, "b") +
                          "\n\n## [3] last.example\nhttps://last.example/\n\n> Last " + text(80, "z") +
                          "\n\nOnly the excerpts above were retrieved. Claims not supported by these sources are "
                          "omitted.\n";
    EXPECT_EQ(done.reportMarkdown, expected);
    const auto stored = research.allProjects();
    ASSERT_EQ(stored.size(), 1U);
    EXPECT_EQ(stored[0].reportMarkdown, expected);
    const auto sources = research.sources(stored[0]);
    ASSERT_EQ(sources.size(), 3U);
    EXPECT_EQ(sources[1].excerpt, text(500, "b"));
}

TEST_F(ResearchWorkflowTest, AFailedSecondSearchKeepsTheFirstSourcesAndTheOldReport) {
    web.results["tides"] = resultsPage({"https://one.example/"});
    web.results["tides review"] = resultsPage({});
    web.pages["https://one.example/"] = text(100, "w ");
    auto project = flow.start("tides");
    const auto first = wait(flow.runRemaining(project));
    ASSERT_TRUE(first.reportMarkdown);
    EXPECT_THAT(*first.reportMarkdown, testing::StartsWith("# tides\n"));

    web.results.erase("tides review");
    EXPECT_THROW(wait(flow.runRemaining(project)), HarnwickError);
    const auto stored = research.allProjects().front();
    EXPECT_EQ(stored.reportMarkdown, first.reportMarkdown);
    EXPECT_EQ(stored.updatedAt, first.updatedAt);
    EXPECT_EQ(research.sources(stored).size(), 2U);
}

TEST(ResearchSources, AreOnePageUnderEveryAddressOfItAndAfterARedirect) {
    struct Case {
        std::string first;
        std::string second;
        std::vector<std::string> cited;
        /// A link is only known to redirect to a page read before once it has been fetched.
        std::size_t fetches = cited.size();
    };
    const std::string page = "https://tides.example/high-water";
    const Case cases[] = {
        {page + "/", page, {page + "/"}},
        {"http://tides.example/high-water", page, {"http://tides.example/high-water"}},
        {"https://www.tides.example/high-water", page, {"https://www.tides.example/high-water"}},
        {page + "?port=2&day=1", page + "?day=1&port=2", {page + "?port=2&day=1"}},
        {page + "?utm_source=news&day=1", page + "?day=1", {page + "?utm_source=news&day=1"}},
        {"https://tides.example/harbour/index.html",
         "https://tides.example/harbour/",
         {"https://tides.example/harbour/index.html"}},
        {page + "#today", "https://TIDES.example/high-water", {page + "#today"}},
        {"https://tides.example:443/high-water",
         "http://tides.example:80/high-water",
         {"https://tides.example:443/high-water"}},
        {page + "?fbclid=IwAR0&day=1", page + "?gclid=Cj0&mc_eid=5e&day=1", {page + "?fbclid=IwAR0&day=1"}},
        {page + "?", page, {page + "?"}},
        {"https://www.tides.example./high-water?day=1&",
         page + "?&day=1",
         {"https://www.tides.example./high-water?day=1&"}},
        {"https://tides.example/caf%c3%a9/%7Etoday",
         "https://tides.example/caf%C3%A9/~today",
         {"https://tides.example/caf%c3%a9/%7Etoday"}},
        // Cited where it led.
        {"https://go.example/r", page, {page}},
        {page, "https://go.example/r", {page}, 2},
        // Other pages.
        {page + "?day=1", page + "?day=2", {page + "?day=1", page + "?day=2"}},
        {page, "https://tides.example/High-Water", {page, "https://tides.example/High-Water"}},
        {page, "https://tides.example:8443/high-water", {page, "https://tides.example:8443/high-water"}},
        {"https://tides.example/a%2Fb",
         "https://tides.example/a/b",
         {"https://tides.example/a%2Fb", "https://tides.example/a/b"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.first + " and " + each.second);
        TemporaryDirectory folder;
        RecordStore store{folder.path() / "store"};
        ResearchEngine research{store};
        NetworkTransparencyLog log{store};
        FakeWeb web;
        web.results["tides"] = resultsPage({each.first});
        web.results["tides review"] = resultsPage({each.second});
        web.redirects["https://go.example/r"] = page;
        for (const auto& address : {each.first, each.second})
            web.pages[address] = "<p>" + text(60, "w ") + "</p>";
        web.pages[page] = "<p>" + text(60, "w ") + "</p>";
        ResearchWorkflow flow{research, log, web.reading()};
        const auto project = wait(flow.runRemaining(flow.start("tides")));
        std::vector<std::string> cited;
        for (const auto& source : research.sources(project))
            cited.push_back(source.urlString);
        EXPECT_EQ(cited, each.cited);
        EXPECT_EQ(web.fetched.size(), each.fetches);
    }
}

/// An article as its site serves it, and the same article in the dress of its AMP page or its page for phones.
const std::string ferries =
    "<h1>Ferries to the island run every hour</h1><p>By the harbour desk</p><p>From Monday the ferries to the island "
    "leave the north quay every hour from six in the morning, the harbour authority said, and the last boat back "
    "leaves the island at eleven at night. Tickets stay at five euros for adults and two for children.</p>";
const std::string ferriesCopy =
    "<nav><a href=/>Home</a> <a href=/news/>News</a></nav>" + ferries + "<p>Read this article on the full site.</p>";
/// Another article of the same site, and one under the same site-wide heading.
const std::string bridge =
    "<h1>Works on the old bridge begin</h1><p>By the harbour desk</p><p>The old bridge over the harbour closes to "
    "cars for three months from Monday while its deck is renewed, and people on foot cross on a temporary walkway "
    "beside it that stays open day and night until the works end in the spring.</p>";
const std::string ferriesUnderSiteHeading =
    "<h1>Ferries to the island run every hour</h1><p>By the harbour desk</p><p>The ferry company has ordered two "
    "new boats for the island crossing, which will carry more bicycles and run on electricity, and the first of "
    "them should sail next summer if the yard keeps to its plan.</p>";

TEST(ResearchSources, AreOneOnlyWhereTheirPagesNameOneCanonicalPageAndSayTheSame) {
    struct Case {
        std::string first, second;
        /// The head of each page.
        std::string firstHead, secondHead;
        std::vector<std::string> cited;
        /// What the second page says after its head, and the first.
        std::string secondBody = ferriesCopy;
        std::string firstBody = ferries;
    };
    // An article whose text is set in other elements than paragraphs.
    const auto inDivisions = [](std::string_view body) {
        return Text::replaceAll(Text::replaceAll(std::string(body), "<p>", "<div>"), "</p>", "</div>");
    };
    const auto canonical = [](std::string_view address) {
        return fmt::format("<link rel=canonical href={}>", address);
    };
    const std::string page = "https://d12.example/ferries";
    const std::string amp = "https://news.example/amp/2026/03/ferries";
    const std::string article = "https://news.example/2026/03/ferries";
    const std::string fares = "https://e11.example/news/ferry-fares";
    const std::string works = "https://e11.example/news/bridge-works";
    const Case cases[] = {
        {page, page + "?sid=4f2a9c", canonical(page), canonical(page), {page}},
        {page + "?sid=4f2a9c",
         page + "?sid=77e1",
         canonical("/ferries"),
         canonical("/ferries"),
         {page + "?sid=4f2a9c"}},
        {article, amp, canonical(article) + "<link rel=amphtml href=" + amp + ">", canonical(article), {article}},
        // The page that the first names is read too, and told to be the same.
        {amp, article, canonical(article), canonical(article), {amp}},
        {"https://m.d12.example/ferries", page, canonical(page), "", {"https://m.d12.example/ferries"}},
        {page, "https://m.d12.example/ferries", "", canonical(page), {page}},
        {"https://d12.example/ferries/summer",
         "https://www.d12.example/timetable?season=summer",
         canonical("https://d12.example/timetable/summer"),
         canonical("https://d12.example/timetable/summer"),
         {"https://d12.example/ferries/summer"}},
        {"https://d12.example/?lang=en",
         "https://www.d12.example/",
         canonical("/"),
         canonical("https://d12.example/"),
         {"https://d12.example/?lang=en"}},
        // One article under two addresses that name the front page is one source all the same.
        {fares, fares + "?from=home", canonical("https://e11.example/en/"), canonical("/en/"), {fares}},
        {page,
         page + "?sid=4f2a9c",
         canonical(page),
         canonical(page),
         {page},
         inDivisions(ferriesCopy),
         inDivisions(ferries)},
        // Another site's page, or a page of no site, cannot take a page's place.
        {"https://copies.example/ferries",
         page,
         canonical(page),
         canonical(page),
         {"https://copies.example/ferries", page}},
        {"https://d12.example.copies.example/f",
         page,
         canonical(page),
         "",
         {"https://d12.example.copies.example/f", page}},
        {"http://198.51.100.7/ferries",
         "http://198.51.100.8/ferries",
         canonical("http://198.51.100.8/ferries"),
         "",
         {"http://198.51.100.7/ferries", "http://198.51.100.8/ferries"}},
        // Articles that name the site's front page in any spelling, or their section, are each their own source.
        {fares,
         works,
         canonical("https://e11.example/en/"),
         canonical("https://e11.example/en/"),
         {fares, works},
         bridge},
        {fares,
         works,
         canonical("/index.html"),
         canonical("https://www.e11.example/index.html"),
         {fares, works},
         bridge},
        {fares, works, canonical("https://e11.example/home"), canonical("/home"), {fares, works}, bridge},
        {fares, works, canonical("https://e11.example/news/"), canonical("/news/"), {fares, works}, bridge},
        {fares, works, canonical("https://e11.example/"), canonical("/"), {fares, works}, bridge},
        // The same heading over another opening, as a site's own name in every page's heading, is another article.
        {fares, works, canonical("/news/"), canonical("/news/"), {fares, works}, ferriesUnderSiteHeading},
        {page, page + "/winter", canonical(page), canonical(page + "/winter"), {page, page + "/winter"}},
        {page, page + "?sid=4f2a9c", "", "</head><body>" + canonical(page), {page, page + "?sid=4f2a9c"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.first + " and " + each.second);
        TemporaryDirectory folder;
        RecordStore store{folder.path() / "store"};
        ResearchEngine research{store};
        NetworkTransparencyLog log{store};
        FakeWeb web;
        web.results["ferries"] = resultsPage({each.first});
        web.results["ferries review"] = resultsPage({each.second});
        web.pages[each.first] = "<head>" + each.firstHead + "</head><body>" + each.firstBody + "</body>";
        web.pages[each.second] = "<head>" + each.secondHead + "</head><body>" + each.secondBody + "</body>";
        ResearchWorkflow flow{research, log, web.reading()};
        const auto project = wait(flow.runRemaining(flow.start("ferries")));
        std::vector<std::string> cited;
        for (const auto& source : research.sources(project))
            cited.push_back(source.urlString);
        EXPECT_EQ(cited, each.cited);
        // Both are read: a page is told to be another's copy only by what it says.
        EXPECT_EQ(web.fetched.size(), 2U);
    }
}

TEST_F(ResearchWorkflowTest, ABlankGoalSendsNothingAndQuotesItsSpacesInTheEmptyReport) {
    const auto done = wait(flow.runRemaining(flow.start("   ")));
    EXPECT_EQ(done.reportMarkdown, "# Research\n\nNo pages were retrieved for \u201c   \u201d. Nothing was invented.");
    EXPECT_THAT(web.searched, IsEmpty());
    EXPECT_THAT(logged(), IsEmpty());
}

} // namespace
} // namespace Harnwick
