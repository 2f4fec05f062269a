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
        // Each address its own text, so that only the address can make two results one page.
        web.pages[page] = "<p>" + text(60, "w ") + "</p>";
        web.pages[each.second] = "<p>" + text(60, "v ") + "</p>";
        web.pages[each.first] = "<p>" + text(60, "w ") + "</p>";
        ResearchWorkflow flow{research, log, web.reading()};
        const auto project = wait(flow.runRemaining(flow.start("tides")));
        std::vector<std::string> cited;
        for (const auto& source : research.sources(project))
            cited.push_back(source.urlString);
        EXPECT_EQ(cited, each.cited);
        EXPECT_EQ(web.fetched.size(), each.fetches);
    }
}

/// An article's parts, which its copies hold in other elements and with lines of their own around them.
const std::string headline = "Ferries to the island run every hour";
const std::string byline = "By Anna Berg, harbour desk";
const std::string lede =
    "From Monday the ferries to the island leave the north quay every hour from six in the morning, the harbour "
    "authority said, and the last boat back leaves the island at eleven at night.";
const std::string rest =
    "Tickets stay at five euros for adults and two for children, and bicycles travel free on every crossing. The "
    "authority added two boats to the fleet this winter and says that the old landing stage on the island will be "
    "rebuilt before the summer, when the crossings run every half hour at weekends.";
const std::string ferries =
    fmt::format("<article><h1>{}</h1><p>{}</p><p>{}</p><p>{}</p></article>", headline, byline, lede, rest);

/// What a site puts around every article: its header and menus, a notice and its footer.
const std::string siteHeader =
    "<header><a href=/><img alt='Harbour Times'></a><nav><a href=/news/>News</a> <a href=/sport/>Sport</a> "
    "<a href=/weather/>Weather</a></nav></header><div class=cookie-banner>We use cookies to keep you signed in and "
    "to count visits. <button>Accept</button></div>";
const std::string siteFooter =
    "<footer><p>Harbour Times, 4 Quay Street. All rights reserved.</p><a href=/about>About us</a></footer>";

std::string dressed(std::string_view article) {
    return siteHeader + std::string(article) + siteFooter;
}

/// Boilerplate that no element names as such, which two articles of one site share: a logo in the heading with a
/// subscription notice, a live blog's header, a dateline, a menu of plain divisions.
const std::string subscription =
    "<h1>THE HARBOUR TIMES</h1><p>Subscribe to the Harbour Times today and read every story from the quays, the "
    "boats and the island without limits, with our morning newsletter, the crossword and the tide tables for the "
    "whole year included. Cancel at any time in your account.</p>";
const std::string liveBlog =
    "<p>Live: the harbour today. Follow the day at the harbour with our reporters on the quays, the ferries and the "
    "island: updates every few minutes, pictures from readers, the tides, the weather and what the harbour "
    "authority says, from the first boat in the morning to the last boat at night.</p>";
const std::string dateline = "<p>NORTH QUAY, Tuesday 3 March, 06:40, by the harbour desk of the Harbour Times</p>";
const std::string divisionMenu =
    "<div class=top><div>Home</div><div>News</div><div>Sport</div><div>Weather</div><div>Tides</div><div>Ferries</div>"
    "<div>Letters</div><div>Jobs</div><div>Contact</div><div>Sign in</div></div>";

/// Another article's own text.
const std::string bridge =
    "<p>The old bridge over the harbour closes to cars for three months from Monday while its deck is renewed, and "
    "people on foot cross on a temporary walkway beside it that stays open day and night until the works end in the "
    "spring.</p>";
const std::string ferriesOwn = "<p>" + lede + "</p><p>" + rest + "</p>";

TEST(ResearchSources, AreOneArticleWhateverElementsHoldItsTextAndTwoArticlesSharingASitesBoilerplateAreTwo) {
    struct Case {
        std::string_view name;
        std::string first, second;
        std::string firstPage, secondPage;
        bool isOne;
    };
    const std::string article = "https://times.example/2026/03/ferries";
    const std::string amp = "https://times.example/amp/2026/03/ferries";
    const std::string phone = "https://m.times.example/2026/03/ferries";
    const std::string other = "https://times.example/2026/03/bridge";
    const auto withCanonical = [](std::string_view address, std::string_view body) {
        return fmt::format("<head><link rel=canonical href={}></head><body>{}</body>", address, body);
    };
    const auto replaced = [](std::string text, std::string_view from, std::string_view to) {
        return Text::replaceAll(text, from, to);
    };
    const auto paragraph = [](std::string_view text) { return fmt::format("<p>{}</p>", text); };
    const Case cases[] = {
        {"its AMP page, with an advertisement after the lede", article, amp, dressed(ferries),
         withCanonical(article, "<amp-ad width=300 height=250 type=doubleclick></amp-ad>" +
                                    replaced(ferries, paragraph(lede), paragraph(lede) + "<p>Advertisement</p>")),
         true},
        {"a line to listen to it", article, amp, dressed(ferries),
         replaced(ferries, paragraph(byline), paragraph(byline) + "<p>Listen to this article \u00b7 4 min</p>"), true},
        {"the byline in a division", article, phone, dressed(ferries),
         replaced(ferries, paragraph(byline), "<div class=byline>" + byline + "</div>"), true},
        {"the lede in a division and the headline in a second-level heading", article, phone, dressed(ferries),
         replaced(replaced(ferries, paragraph(lede), "<div>" + lede + "</div>"), "h1>", "h2>"), true},
        {"its text in divisions, without an article element, and the site's sharing bar", article, phone,
         dressed(ferries),
         "<div class='c-share-bar'>Share on social media</div>" +
             replaced(replaced(replaced(ferries, "<p>", "<div>"), "</p>", "</div>"), "article>", "section>"),
         true},
        {"its copy in an AMP cache", article,
         "https://times-example.cdn.ampproject.org/c/s/times.example/amp/2026/03/ferries", dressed(ferries),
         replaced(ferries, paragraph(lede), paragraph(lede) + "<p>Advertisement</p>"), true},
        {"an AMP page naming the article's old address, which leads to the article", article, amp, dressed(ferries),
         withCanonical("https://times.example/news/ferries-every-hour", ferries), true},
        {"a logo and a subscription notice in every article", article, other,
         withCanonical("/", subscription + ferriesOwn), withCanonical("/", subscription + bridge), false},
        {"a live blog's header", article, other, withCanonical("/", liveBlog + ferriesOwn),
         withCanonical("/", liveBlog + bridge), false},
        {"a dateline", article, other, withCanonical("/", dateline + ferriesOwn), withCanonical("/", dateline + bridge),
         false},
        {"a menu of plain divisions", article, other, withCanonical("/", divisionMenu + lede + rest),
         withCanonical("/", divisionMenu + bridge), false},
        {"the same headline and byline over another text", article, other, dressed(ferries),
         dressed(fmt::format("<article><h1>{}</h1><p>{}</p>{}</article>", headline, byline, bridge)), false},
        {"the same template with other figures", article, other, dressed(ferries),
         dressed(replaced(replaced(replaced(ferries, "six", "seven"), "eleven", "ten"), "five euros", "six euros")),
         false},
        {"a copy on another site", article, "https://copies.example/ferries", dressed(ferries), ferries, false},
        {"two pages of no site", "http://198.51.100.7/ferries", "http://198.51.100.8/ferries", ferries, ferries, false},
    };
    for (const auto& each : cases) {
        for (const bool isReversed : {false, true}) {
            SCOPED_TRACE(fmt::format("{}{}", each.name, isReversed ? ", the other first" : ""));
            TemporaryDirectory folder;
            RecordStore store{folder.path() / "store"};
            ResearchEngine research{store};
            NetworkTransparencyLog log{store};
            FakeWeb web;
            const auto& first = isReversed ? each.second : each.first;
            const auto& second = isReversed ? each.first : each.second;
            web.results["ferries"] = resultsPage({first});
            web.results["ferries review"] = resultsPage({second});
            web.pages[each.first] = each.firstPage;
            web.pages[each.second] = each.secondPage;
            web.redirects["https://times.example/news/ferries-every-hour"] = article;
            ResearchWorkflow flow{research, log, web.reading()};
            const auto project = wait(flow.runRemaining(flow.start("ferries")));
            std::vector<std::string> cited;
            for (const auto& source : research.sources(project))
                cited.push_back(source.urlString);
            const auto expected = each.isOne ? std::vector{first} : std::vector{first, second};
            EXPECT_EQ(cited, expected);
            // Both are read: a page is told to be another's copy only by what it says.
            EXPECT_EQ(web.fetched.size(), 2U);
        }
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
