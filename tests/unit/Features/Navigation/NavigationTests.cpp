#include "Features/Navigation/DeAMP.h"
#include "Features/Navigation/PrivacyNavigation.h"
#include "Features/Navigation/RedirectDebouncer.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using PrivacyNavigation::Rewrite;
using Row = std::pair<std::string, std::string>;

std::string spelled(const std::optional<URL>& url) {
    return url ? url->string() : "none";
}

std::string wrapped(const std::string& destination) {
    return "https://www.google.com/url?q=" + Percent::encode(destination);
}

TEST(PrivacyNavigation, LeavesAnUntouchedAddressByteForByte) {
    for (const auto* text :
         {"HTTPS://Example.ORG:443/a/../%7e%zz//b?x=a+b%20c&&y&z=&=#frag?utm_source=1", "https://example.org?",
          "https://bücher.example./é?ü=ö", "https://example.org\\a\\b", "https://0x08.8.4.4/?utm_other=1&si=1",
          "https://example.org/?a=utm_source&b=1;fbclid=2", "http://localhost:3000", "about:blank",
          "data:text/html,a?utm_source=1", "mailto:a@example.org?icid=1"}) {
        const auto cleaned = PrivacyNavigation::sanitize(URL(text), {});
        EXPECT_EQ(cleaned.url.string(), text);
        EXPECT_THAT(cleaned.rewrites, testing::IsEmpty()) << text;
    }
}

TEST(PrivacyNavigation, AppliesTheRewritesInOrderAndEachOnlyWhenSwitchedOn) {
    const std::string amp = "https://x.cdn.ampproject.org/c/news.example/a?id=1&fbclid=2";
    const URL url = URL(wrapped(amp));
    const auto cleaned = PrivacyNavigation::sanitize(url, {});
    EXPECT_EQ(cleaned.url.string(), "https://news.example/a?id=1");
    EXPECT_THAT(cleaned.rewrites, testing::ElementsAre(Rewrite::redirectUnwrapped, Rewrite::ampBypassed,
                                                       Rewrite::trackingStripped, Rewrite::upgradedToHTTPS));

    const auto under = [&](PrivacyNavigation::RewritePolicy policy) {
        return PrivacyNavigation::sanitize(url, policy).url.string();
    };
    EXPECT_EQ(under({.debounceRedirects = false}), url.string());
    EXPECT_EQ(under({.deAMP = false}), "https://x.cdn.ampproject.org/c/news.example/a?id=1");
    EXPECT_EQ(under({.stripTracking = false}), "https://news.example/a?id=1&fbclid=2");
    EXPECT_EQ(under({.httpsOnly = false}), "http://news.example/a?id=1");
}

TEST(PrivacyNavigation, StripsTrackingParametersAndNothingElse) {
    const Row rows[] = {
        {"https://a.example/p?utm_source=x&FBCLID=y#top", "https://a.example/p#top"},
        {"https://a.example/?a=1+2&gclid&b&c=&d=%26%7e", "https://a.example/?a=1+2&b&c=&d=%26%7e"},
        {"https://a.example/?utm%5Fsource=x&a=1", "https://a.example/?a=1"},
        {"https://youtu.be/v?si=1&t=2", "https://youtu.be/v?t=2"},
        {"https://WWW.YouTube.com./watch?SI=1", "https://WWW.YouTube.com./watch"},
        {"https://studio.youtube.com/?si=1", "https://studio.youtube.com/?si=1"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(PrivacyNavigation::stripTrackingParameters(URL(text)).string(), expected);
}

TEST(PrivacyNavigation, UpgradesAllButTheLocalNetwork) {
    for (const std::string host :
         {"a.example:8080", "172.32.1.1", "172.15.1.1", "169.254.1.1", "192.169.1.1", "10.0.0.1.example",
          "localhost.example", "notlocal", "[2001:db8::1]", "134744072", "010.0.0.1", "a.example\\@localhost"})
        EXPECT_EQ(spelled(PrivacyNavigation::upgradedHTTPS(URL("HTTP://" + host + "/a?b"))),
                  "https://" + host + "/a?b");

    for (const std::string host : {"LocalHost:3000", "localhost.", "printer.local", "printer.local.", "10.1.2.3",
                                   "127.0.0.2", "172.16.0.1", "172.31.0.1", "192.168.0.1.", "[::1]", "[0:0::1]",
                                   "2130706433", "0x7f.1", "0300.0250.0.1", "１２７.0.0.1", "%6cocalhost"}) {
        const URL url = URL("http://" + host + "/");
        EXPECT_TRUE(PrivacyNavigation::isLocalOrPrivateNetwork(url)) << host;
        EXPECT_FALSE(PrivacyNavigation::upgradedHTTPS(url)) << host;
    }
}

TEST(RedirectDebouncer, FindsTheDestination) {
    const std::string target = "https://news.example/a?b=1%262+3";
    const Row rows[] = {
        {wrapped(target), target},
        {wrapped(Percent::encode(target)), target},
        {wrapped(" //news.example/a\n"), "https://news.example/a"},
        {"http://GOOGLE.co.uk./%55RL?q=&url=https://news.example/a+b", "https://news.example/a+b"},
        {"https://l.facebook.com?u=https://news.example/&u=https://other.example/", "https://news.example/"},
        {"https://href.li/?https://news.example/a?b=1&c=%32", "https://news.example/a?b=1&c=2"},
        {wrapped(wrapped(wrapped(target))), target},
        {wrapped(wrapped(wrapped(wrapped(target)))), wrapped(target)},
        {wrapped(wrapped("javascript:alert(1)")), wrapped("javascript:alert(1)")},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(spelled(RedirectDebouncer::unwrap(URL(text))), expected) << text;
}

TEST(RedirectDebouncer, RefusesFalseWrappersAndUnsafeDestinations) {
    const std::string query = "?q=https://news.example/";
    for (const std::string& text : std::vector<std::string>{
             "https://notgoogle.com/url" + query, "https://google.com.evil.example/url" + query,
             "https://google.com@evil.example/url" + query, "https://evil.example\\.google.com/url" + query,
             "https://www.google.com/search" + query, "ftp://www.google.com/url" + query,
             "https://www.google.com/url?Q=https://news.example/",
             "https://www.google.com/url?q=&url=", "https://sub.l.facebook.com/?u=https://news.example/",
             "https://href.li/", wrapped("javascript://news.example/%0Aalert(1)"), wrapped("file:///etc/passwd"),
             wrapped("https://user@news.example/"), wrapped("https://"), wrapped("news.example"),
             wrapped("https://WWW.google.com./settings")})
        EXPECT_EQ(spelled(RedirectDebouncer::unwrap(URL(text))), "none") << text;
}

TEST(DeAMP, FindsThePublishersAddress) {
    const std::string cache = "https://news-example.cdn.ampproject.org";
    const Row rows[] = {
        {cache + "/c/s/News.Example/a//b/?amp_js_v=1&id=a+%26&usqp=x&amp&AMP=1#f",
         "https://news.example/a/b?id=a+%26&AMP=1"},
        {cache + "/v/news.example?amp=1", "http://news.example/"},
        {cache + "/c/s/news.example/a%3Fb%23c%20d%25e%5C%C3%A9", "https://news.example/a%3Fb%23c%20d%25e%5C%C3%A9"},
        {"https://google.com/amp/s/news.example/a", "https://news.example/a"},
        {"https://www.google.co.uk./amp/s/news.example/a", "https://news.example/a"},
        {"https://www.bing.com/amp/s/news.example/a", "https://news.example/a"},
        {"https://www.google.evil.example/amp/s/news.example/a", "none"},
        {"https://www.google.evil.de/amp/s/news.example/a", "none"},
        {"https://mail.google.com/amp/s/news.example/a", "none"},
        {"https://notcdn.ampproject.org/c/s/news.example/a", "none"},
        {cache + "/i/s/news.example/a.png", "none"},
        {cache + "/c/s/", "none"},
        {cache + "/c/s/localhost/a", "none"},
        {cache + "/c/s/news..example/a", "none"},
        {cache + "/c/s/news.example%40evil.example/a", "none"},
        {cache + "/c/s/b%C3%BCcher.example/a", "none"},
    };
    for (const auto& [text, expected] : rows)
        EXPECT_EQ(spelled(DeAMP::canonicalURL(URL(text))), expected) << text;
}

} // namespace
} // namespace Harnwick
