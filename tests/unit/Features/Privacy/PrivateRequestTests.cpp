#include "Core/Persistence/RecordStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Privacy/HTMLContentFetcher.h"
#include "Features/Privacy/NetworkTransparencyLog.h"
#include "Features/Privacy/PrivacyStats.h"
#include "Features/Privacy/PrivateHTTP.h"
#include "Features/Privacy/WaybackOffer.h"
#include "Platform/Base/Containers.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/Text/Text.h"
#include "support/TestServer.h"
#include "support/TestSupport.h"

#include <latch>

namespace Harnwick {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;

constexpr std::string_view openEndedHead = "HTTP/1.1 200 OK\r\n\r\n";

TEST(PrivateHTTP, SendsNoCookieAndCachesNothing) {
    const TestServer server([](const auto& request, auto& connection) {
        connection.respond(request.target == "/" ? 302 : 200, "page",
                           "Location: /next\r\nSet-Cookie: id=1\r\nCache-Control: max-age=600\r\n");
    });
    wait(PrivateHTTP::session().fetch({.url = server.url()}));
    wait(PrivateHTTP::session().fetch({.url = server.url("/next")}));
    wait(PrivateHTTP::fixedEndpointSession().fetch({.url = server.url("/next")}));

    EXPECT_EQ(server.requests().size(), 4u);
    for (const auto& request : server.requests())
        EXPECT_FALSE(Text::containsIgnoringCase(request.head, "cookie")) << request.head;
}

TEST(PrivateHTTP, OnlyTheGeneralSessionFollowsRedirects) {
    const TestServer elsewhere([](const auto&, auto& connection) { connection.respond(200, "moved"); });
    const TestServer server([&](const auto&, auto& connection) {
        connection.respond(302, "", "Location: " + elsewhere.url().string() + "\r\n");
    });

    const HTTPRequest eager{.url = server.url(), .followsRedirect = HTTP::unlessDowngraded};
    EXPECT_EQ(wait(PrivateHTTP::fixedEndpointSession().fetch(eager)).status, 302);
    EXPECT_EQ(wait(PrivateHTTP::fixedEndpointSession().open(eager)).response.status, 302);
    EXPECT_THAT(elsewhere.requests(), IsEmpty());
    EXPECT_EQ(wait(PrivateHTTP::session().fetch({.url = server.url()})).body, "moved");
}

TEST(HTMLContentFetcher, ReadsAnyEncodingAndSignalsPrivacy) {
    const TestServer server([](const auto&, auto& connection) { connection.respond(200, "<p>caf\xE9 au lait</p>"); });
    EXPECT_EQ(wait(HTMLContentFetcher::fetchVisibleText(server.url(), 7)), "caf\uFFFD au");
    EXPECT_THAT(server.requests().at(0).head, testing::AllOf(HasSubstr("Sec-GPC: 1"), HasSubstr("iPhone")));
}

TEST(HTMLContentFetcher, ReadsTheCanonicalAddressOfThePageFromItsHeadAlone) {
    const URL page("https://d12.example/ferries?sid=4f2a9c");
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<link rel=canonical href=https://d12.example/ferries>", "https://d12.example/ferries"},
        {"<html><head><LINK REL=\"Canonical\" HREF=\"/ferries\"/></head>", "https://d12.example/ferries"},
        {"<link href='../ferries?day=1&amp;port=2' rel='alternate canonical'>",
         "https://d12.example/ferries?day=1&port=2"},
        {"<link\trel=\"canonical\"\nhref=\" //www.d12.example/ferries \">", "https://www.d12.example/ferries"},
        {"<link rel=alternate href=/amp/ferries><link rel=canonical href=/ferries><link rel=canonical href=/x>",
         "https://d12.example/ferries"},
        {"<link rel=canonical href=\"\">", std::nullopt},
        {"<head><title>Ferries</title></head><body><link rel=canonical href=/other></body>", std::nullopt},
        {"<!-- <link rel=canonical href=/other> --><title>Ferries</title>", std::nullopt},
        {"<script>document.write('<link rel=canonical href=/other>')</script>", std::nullopt},
        {"<link rel=canonical href=javascript:alert(1)>", std::nullopt},
        {"<link rel=canonical href=\"http://[broken\">", std::nullopt},
        {"<link rel=canonicalx href=/other><linkx rel=canonical href=/other>", std::nullopt},
        {"<link rel=canonical", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [html, expected] : cases) {
        const auto found = HTMLContentFetcher::canonicalAddress(html, page);
        EXPECT_EQ(found ? std::optional(found->string()) : std::nullopt, expected) << html;
    }
}

TEST(HTMLContentFetcher, FailsOnAnErrorStatusAndOnAnEndlessBody) {
    const TestServer server([](const auto& request, auto& connection) {
        if (request.target == "/missing")
            return connection.respond(404, "gone");
        connection.write(openEndedHead);
        for (const std::string piece(1 << 20, 'a'); connection.write(piece);) {
        }
    });
    for (const auto* target : {"/missing", "/endless"}) {
        EXPECT_THAT([&] { wait(HTMLContentFetcher::fetchHTML(server.url(target))); },
                    testing::Throws<HarnwickError>(HarnwickError::extractionFailed()));
    }
}

TEST(HTMLContentFetcher, GivesUpOnAStalledBody) {
    const TestServer server([](const auto&, auto& connection) {
        connection.write(std::string(openEndedHead) + "<p>");
        connection.stall();
    });
    EXPECT_THAT([&] { wait(HTMLContentFetcher::fetchHTML(server.url()), 40s); },
                testing::Throws<HTTPError>(testing::Property(&HTTPError::kind, HTTPError::Kind::timedOut)));
}

TEST(HTMLContentFetcher, AsksBeforeEachAddressAndSendsNothingToAPrivateOne) {
    const TestServer server([](const auto&, auto& connection) { connection.respond(302, "", "Location: /next\r\n"); });
    std::vector<std::string> asked;
    const auto allowing = [&](bool answer) {
        return [&asked, answer](URL url) -> Task<bool> {
            asked.push_back(url.string());
            co_return answer;
        };
    };
    const auto refused =
        testing::Throws<HTTPError>(testing::Property(&HTTPError::kind, HTTPError::Kind::addressRefused));
    EXPECT_THAT([&] { wait(HTMLContentFetcher::fetchHTML(server.url(), allowing(false))); }, refused);
    // Allowed by name, this computer's address is still refused when connecting.
    EXPECT_THAT([&] { wait(HTMLContentFetcher::fetchHTML(server.url(), allowing(true))); }, refused);
    EXPECT_EQ(asked, (std::vector{server.url().string(), server.url().string()}));
    EXPECT_THAT(server.requests(), IsEmpty());
}

TEST(HTMLContentFetcher, StripsMarkup) {
    const std::pair<std::string_view, std::string_view> rows[] = {
        {"a<SCRIPT x>if (b<c) d>e</Script>f<script>g</script>h", "a f h"},
        {"<style>p{}</style>a<noscript><p>b</p></noscript><!-- c -->d", "a d"},
        {"<style><script></style></script>a</style>b", "b"},
        {"<script>never closed", "never closed"},
        {"a <> b < c", "a <> b < c"},
        {"a<<b>>c", "a >c"},
        {"&lt;b&gt; &amp;lt; &amp;nbsp; &quot;&#39; &LT; &copy;", "<b> &lt; &nbsp; \"' &LT; &copy;"},
        {"\n a&nbsp;\u00A0\t b ", "a b"},
    };
    for (const auto& [html, text] : rows)
        EXPECT_EQ(HTMLContentFetcher::stripTags(html, 100), text);
    // The visible text joins inline elements with the text around them as the page shows it, where blocks and
    // breaks part it; what a watched page reads keeps its space for every tag.
    const std::pair<std::string_view, std::string_view> shown[] = {
        {"<title>T</title>The <a href=/f>island ferry</a>, which", "The island ferry, which"},
        {"H<SUB>2</SUB>O, <span class=x>in</span>line", "H2O, inline"},
        {"<p>One</p><p>Two</p>a<br>b<br/>c", "One Two a b c"},
        {"<li>One</li><li>Two</li>", "One Two"},
        {"super<wbr>market, <var>x</var><sup>2</sup>, <code>ls</code>-l", "supermarket, x2, ls-l"},
        {"the <a>ferry</a><!-- link > end -->, which", "the ferry, which"},
        {"It&#8217;s 5&#x20AC; &rsquo;&mdash;&hellip; &amp;#39; &#0; &#xD800; &#12a",
         "It\u2019s 5\u20AC "
         "\u2019\u2014\u2026 &#39; &#0; &#xD800; &#12a"},
    };
    for (const auto& [html, text] : shown)
        EXPECT_EQ(HTMLContentFetcher::visibleText(html, 100), text);
    EXPECT_EQ(HTMLContentFetcher::stripTags("H<sub>2</sub>O", 100), "H 2 O");
    EXPECT_EQ(HTMLContentFetcher::stripTags("<p>e\u0301🇫🇷x", 2), "e\u0301🇫🇷");
}

TEST(HTMLContentFetcher, TheArticleTextIsWhatAReadingViewKeeps) {
    struct Case {
        std::string_view html, text;
    };
    const Case cases[] = {
        {"<head><title>T</title></head><body><header><a href=/>Times</a></header><nav><p>Menu</p></nav><H1 "
         "class=t>Ferries <em>now</em></h1><p>From <a>Monday</a> on.</p><footer>Us</footer>",
         "Ferries now From Monday on."},
        // The longest article, or else the main part.
        {"<article><p>Teaser</p></article><article><h2>Ferries</h2><p>Every hour</p></article><aside>More</aside>",
         "Ferries Every hour"},
        {"<div>Side</div><main><p>Every hour</p><div class='ad-slot'>Buy</div></main>", "Every hour"},
        // Named by a class, an id, a role, or hidden.
        {"<p>One</p><div id=newsletter-signup>Sign up</div><div class=\"c-share-bar x\">Share</div>"
         "<div role=navigation>Go</div><div hidden>No</div><p aria-hidden=true>No</p><p>Two</p>",
         "One Two"},
        {"<p>One</p><amp-ad type=x><div>Ad</div></amp-ad><figure><img alt=x><figcaption>Photo</figcaption></figure>"
         "<p>Two</p>",
         "One Two"},
        // What no reader sees, and elements inside elements of the same name.
        {"<script>'<p>No</p>'</script><!-- <p>No</p> --><div><div class=related><div>x</div></div>Yes</div>", "Yes"},
        // A boilerplate element that is never closed leaves out nothing, while a comment that is not hides the rest.
        {"<p>One</p><aside><p>Two</p>", "One Two"},
        {"<p>One</p><!-- <p>Two</p>", "One"},
        // A "<" that begins no tag is text.
        {"<p>Fish &amp; chips &lt;3</p><", "Fish & chips <3 <"},
    };
    for (const auto& [html, text] : cases)
        EXPECT_EQ(HTMLContentFetcher::articleText(html, 100), text) << html;
}

std::string answer(const JSON& url, const JSON& available = true) {
    return JSON{{"archived_snapshots", {{"closest", {{"available", available}, {"url", url}}}}}}.dump();
}

TEST(WaybackService, AnAnswerCanLeadOnlyToTheArchive) {
    const std::string copy = "://web.archive.org/web/1/http://a.example/";
    EXPECT_EQ(WaybackService::parseSnapshot(answer("http" + copy)), URL("https" + copy));

    for (const std::string& body : std::vector<std::string>{
             "", "[]", R"({"archived_snapshots": {}})", answer("https" + copy, false), answer("https" + copy, 1),
             answer(7), answer("javascript" + copy), answer("https://web.archive.org.evil.example/"),
             answer("https://web.archive.org@evil.example/"), answer("https://evil.example\\@web.archive.org/")})
        EXPECT_FALSE(WaybackService::parseSnapshot(body)) << body;
}

class ArchivedCopy : public testing::Test {
protected:
    void check(const URL& endpoint, bool isPrivate = false) {
        const auto open = [this](URL url) {
            offer.reset();
            opened = std::move(url);
        };
        offer.emplace(WaybackOffer::Page{URL("https://a.example/?a=1+2&b"), 451, isPrivate}, log, stats, open,
                      endpoint);
        EXPECT_EQ(offer->headline(), "This page is unavailable (HTTP 451).");
        offer->check();
        offer->check();
    }

    const URL copy{"https://web.archive.org/web/1/a"};
    UserDefaults defaults;
    PrivacyStats stats{defaults};
    RecordStore store;
    NetworkTransparencyLog log{store};
    std::optional<URL> opened;
    std::optional<WaybackOffer> offer;
};

TEST_F(ArchivedCopy, IsLookedUpOnceLoggedCountedAndOpened) {
    const TestServer archive([&](const auto&, auto& connection) { connection.respond(200, answer(copy)); });
    check(archive.url());
    runUntil([&] { return opened.has_value(); });

    EXPECT_EQ(opened, copy);
    EXPECT_EQ(archive.requests().at(0).target, "/?url=https%3A%2F%2Fa.example%2F%3Fa%3D1%2B2%26b");
    EXPECT_THAT(mapped(log.recent(), &NetworkEvent::destination), testing::ElementsAre("archive.org"));
    EXPECT_EQ(stats.value(PrivacyCounter::waybackRecoveries), 1);
}

TEST_F(ArchivedCopy, FailuresAreToldApartAndPrivateLookupsNotLogged) {
    const TestServer archive([&](const auto& request, auto& connection) {
        if (request.target.starts_with("/busy"))
            connection.respond(503, answer(copy));
        else
            connection.write("garbage\r\n\r\n");
    });
    for (const auto& [path, headline] : {std::pair("/busy", "The Wayback Machine has no saved copy of this page."),
                                         std::pair("/broken", "Could not reach the Wayback Machine.")}) {
        check(archive.url(path), true);
        runUntil([&] { return offer->state() != WaybackOffer::State::checking; });
        EXPECT_EQ(offer->headline(), headline);
        EXPECT_EQ(offer->explanation(), "");
    }
    EXPECT_THAT(log.recent(), IsEmpty());
}

TEST_F(ArchivedCopy, ALateAnswerOpensNothing) {
    std::latch bannerEnded(1);
    const TestServer archive([&](const auto&, auto& connection) {
        bannerEnded.wait();
        connection.respond(200, answer(copy));
    });
    check(archive.url());
    runUntil([&] { return !archive.requests().empty(); });
    offer.reset();
    bannerEnded.count_down();

    runFor(200ms);
    EXPECT_FALSE(opened);
}

} // namespace
} // namespace Harnwick
