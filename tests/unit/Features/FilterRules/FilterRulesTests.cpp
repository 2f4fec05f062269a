#include "Features/FilterRules/CompactFilterIndex.h"
#include "Features/FilterRules/FilterCompiler.h"
#include "Features/FilterRules/FilterIndexReader.h"
#include "Features/FilterRules/FilterListParser.h"
#include "Features/FilterRules/KnownHosts.h"
#include "Features/FilterRules/MaintainedHostList.h"
#include "Platform/Text/Text.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

FilterCompiler::Result compile(std::string_view text) {
    return FilterCompiler::compile({{text}}, 200);
}

TEST(FilterListParser, KeepsOnlyLiveFilterLines) {
    EXPECT_THAT(
        FilterListParser::preprocess("! c\r\n a \n!#if !ext_ublock || x\nb\n!#if true\nc\n!#endif\n!#else\n##.d\n"
                                     "!#endif\n!#endif\n# e\nf"),
        ElementsAre("a", "##.d", "f"));
    EXPECT_FALSE(FilterListParser::evaluate(std::string(1'000'000, '(')));
}

TEST(FilterListParser, RefusesWhatIsUnsafeOrCannotBeExpressed) {
    for (const auto* line : {"/ads/", "a$", "||a.test^$popup", "||a.test^$doc", "||a.test^$ghide", "||.a.test",
                             "$script,domain=b.test|~c.test", "||a.test/x$removeparam=y", "##+js(noeval)",
                             "a.test##+js(unknown)", "a.test#$#b { c: d }", "a.test##b{}", "||a.test^##x",
                             "a.test##.x:style(background: URL(y))", "a.test##p:has-text(x):style(a: image-set(b))"})
        EXPECT_EQ(compile(line).stats, FilterStats{.skipped = 1}) << line;
}

TEST(FilterCompiler, OrdersBlocksBeforeExceptionsBeforeImportantBlocks) {
    const auto result = compile("|i|$important,xhr,3p\n@@*e*\n||a.test^\nbad$script\nbad$script,badfilter\nf$frame");
    EXPECT_EQ(EncodedRules(result.networkRules).json(),
              R"([{"trigger":{"url-filter":"^[^:]+://([^/]*\\.)?a\\.test[^a-zA-Z0-9_.%-]"},"action":{"type":"block"}},)"
              R"({"trigger":{"url-filter":"f","resource-type":["document"],"load-context":["child-frame"]},)"
              R"("action":{"type":"block"}},{"trigger":{"url-filter":"e"},"action":{"type":"ignore-previous-rules"}},)"
              R"({"trigger":{"url-filter":"^i$","resource-type":["fetch"],"load-type":["third-party"]},)"
              R"("action":{"type":"block"}}])");
}

TEST(FilterCompiler, LetsASeparatorAtTheEndAlsoMatchTheEndOfTheAddress) {
    const auto result = compile("/track.gif^\n||ads.example/insert^$third-party\n@@||ads.example/ok^|\n||a.test^\n"
                                "||b.test/^$script");
    const auto host = std::string(R"(^[^:]+://([^/]*\.)?)");
    const auto separator = std::string("[^a-zA-Z0-9_.%-]");
    using Rule = std::pair<std::string, std::size_t>;
    EXPECT_THAT(
        mapped(result.networkRules,
               [](const ContentRule& rule) { return Rule(rule.trigger.urlFilter, rule.trigger.resourceType.size()); }),
        ElementsAre(Rule(R"(/track\.gif)" + separator, 10), Rule(R"(/track\.gif)" + separator, 1),
                    Rule(R"(/track\.gif$)", 10), Rule(R"(/track\.gif$)", 1),
                    Rule(host + R"(ads\.example/insert)" + separator, 10),
                    Rule(host + R"(ads\.example/insert)" + separator, 1), Rule(host + R"(ads\.example/insert$)", 10),
                    Rule(host + R"(ads\.example/insert$)", 1), Rule(host + R"(a\.test)" + separator, 0),
                    Rule(host + R"(b\.test/)" + separator, 1), Rule(host + R"(b\.test/$)", 1),
                    Rule(host + R"(ads\.example/ok)" + separator + "$", 0), Rule(host + R"(ads\.example/ok$)", 0)));
    EXPECT_EQ(result.stats, (FilterStats{.networkFilters = 5, .networkRules = 13}));
}

TEST(FilterIndex, GivesEachHostItsOwnFiltersAlsoAfterStoring) {
    const auto index = compile("##.g\nsite.*,~shop.site.test##.a\nm.site.test##.b\nm.site.test#@#.g\n"
                               "site.test##+js(set.js, x\\,y, 'a, b')\nshop.site.test#@#+js()\n@@||free.test^$document")
                           .index;
    EXPECT_EQ(FilterIndex::decode(index.encode()), index);
    const CompactFilterIndex compact(index);
    const auto mobile = compact.bundle("M.Site.test");
    EXPECT_THAT(mobile.hide, ElementsAre(".b", ".a"));
    EXPECT_THAT(mobile.generic, IsEmpty());
    EXPECT_THAT(mobile.scriptlets, ElementsAre(ElementsAre("set-constant", "x,y", "a, b")));
    EXPECT_EQ(compact.bundle("shop.site.test"), (PageFilterBundle{.host = "shop.site.test", .generic = {".g"}}));
    EXPECT_TRUE(compact.bundle("a.free.test").isEmpty());
}

TEST(CompactFilterIndex, FindsEachHostAmongManyWithItsExceptions) {
    // Many keys, so that a wrong order of the tables shows; selectors shared between hosts, so that a string stored
    // once but handed out wrongly shows.
    std::string list = "##.generic\n#@#.s1\nh3.test#@#.shared\nh4.test#@#+js()\nh4.test,h5.test##+js(set, a, 1)\n"
                       "h6.test#@#.generic\n@@||h7.test^$generichide\n";
    for (int number = 0; number < 40; ++number)
        list += fmt::format("h{0}.test,~x.h{0}.test##.s{1}\nh{0}.test##.shared\n", number, number % 7);
    const auto index = compile(list).index;
    const auto quickly = FilterIndexReader::read(index.encode());
    ASSERT_TRUE(quickly);
    const CompactFilterIndex converted(index);

    using Strings = std::vector<std::string>;
    const struct {
        const char* host;
        Strings hide;
        Strings generic;
        std::vector<Strings> scriptlets;
    } cases[] = {
        {"h2.test", {".s2", ".shared"}, {".generic"}, {}},
        {"x.h2.test", {".shared"}, {".generic"}, {}},
        {"H39.Test", {".s4", ".shared"}, {".generic"}, {}},
        {"h8.test", {".shared"}, {".generic"}, {}},
        {"h3.test", {".s3"}, {".generic"}, {}},
        {"h4.test", {".s4", ".shared"}, {".generic"}, {}},
        {"h5.test", {".s5", ".shared"}, {".generic"}, {{"set-constant", "a", "1"}}},
        {"h6.test", {".s6", ".shared"}, {}, {}},
        {"h7.test", {".s0", ".shared"}, {}, {}},
        {"unknown.test", {}, {".generic"}, {}},
        {"test", {}, {".generic"}, {}},
        {"", {}, {}, {}},
    };
    for (const auto* compact : {&*quickly, &converted}) {
        for (const auto& [host, hide, generic, scriptlets] : cases) {
            const auto bundle = compact->bundle(host);
            EXPECT_EQ(bundle.hide, hide) << host;
            EXPECT_EQ(bundle.generic, generic) << host;
            EXPECT_EQ(bundle.scriptlets, scriptlets) << host;
        }
    }
}

// Each string's length is stored before it in one to three bytes here.
TEST(CompactFilterIndex, KeepsStringsOfEveryLengthWhole) {
    const std::vector<std::string> selectors = {".a", "." + std::string(127, 'b'), "." + std::string(300, 'c'),
                                                "." + std::string(20'000, 'd')};
    FilterIndex index;
    for (const auto& selector : selectors)
        index.hide["long.test"].push_back({.value = {selector}, .excludes = {"x.long.test"}});
    const auto quickly = FilterIndexReader::read(index.encode());
    ASSERT_TRUE(quickly);
    for (const auto& compact : {*quickly, CompactFilterIndex(index)}) {
        EXPECT_EQ(compact.bundle("long.test").hide, selectors);
        EXPECT_THAT(compact.bundle("x.long.test").hide, IsEmpty());
    }
}

TEST(FilterIndex, IsReadQuicklyAsWrittenAndOtherwiseNotAtAll) {
    auto index = compile("a.test##.q\"\\\t\u00e9😀\nb.test#@#.q\"\\\t\u00e9😀\n$removeparam=utm_x\n"
                         "||c.test^$removeparam=/^id=\\d+$/\nc.test##+js(set, a.b, '\x01')\n@@||d.test^$document")
                     .index;
    const auto quickly = FilterIndexReader::read(index.encode());
    ASSERT_TRUE(quickly);
    EXPECT_EQ(quickly->removeParams(), index.removeParams);
    for (const auto* host : {"a.test", "b.test", "c.test", "d.test"})
        EXPECT_EQ(quickly->bundle(host), CompactFilterIndex(index).bundle(host)) << host;

    const auto written = R"({"genericHide":[],"hide":{"a.test":[{"value":["\ud83d\ude00\ud800x\/"]}]},"styles":{},)"
                         R"("procedural":{},"hideExceptions":{},"scriptlets":{},"scriptletExceptions":{},)"
                         R"("removeParams":[{"param":"p","includes":[],"excludes":["e"]}],"noGenericHide":[],)"
                         R"("noSpecificHide":[],"allowlisted":["z.test"],"version":2})";
    const auto read = FilterIndexReader::read(written);
    ASSERT_TRUE(read);
    EXPECT_THAT(read->bundle("a.test").hide, ElementsAre("😀\uFFFDx/"));
    EXPECT_TRUE(read->bundle("z.test").isEmpty());
    EXPECT_THAT(read->removeParams(), ElementsAre(RemoveParamRule{.param = "p", .excludes = {"e"}}));
    EXPECT_EQ(CompactFilterIndex(FilterIndex::decode(written).value()).bundle("a.test"), read->bundle("a.test"));

    const std::string_view json(written);
    for (const auto& damaged :
         {std::string(json.substr(0, json.size() - 1)), std::string(json) + "x",
          Text::replaceAll(json, R"("version":2)", R"("version":1)"), Text::replaceAll(json, R"("styles":{},)", ""),
          Text::replaceAll(json, R"("param":"p",)", ""), Text::replaceAll(json, R"(["z.test"])", "[\"z\xff\"]"),
          Text::replaceAll(json, R"("e")", R"("\u12")"), Text::replaceAll(json, R"("version":2)", R"("version":02)"),
          Text::replaceAll(json, R"("includes":[])", R"("excludes":[])")}) {
        EXPECT_EQ(FilterIndexReader::read(damaged), std::nullopt) << damaged;
        EXPECT_EQ(FilterIndex::decode(damaged), std::nullopt) << damaged;
    }
}

TEST(RemoveParamMatcher, CutsItemsAndLeavesEveryOtherByte) {
    const RemoveParamMatcher matcher(compile("$removeparam=/^utm_/i\n||a.test^$removeparam=id\n$removeparam=/([/\n"
                                             "$removeparam=x\n$removeparam=x,badfilter")
                                         .index.removeParams);
    EXPECT_EQ(matcher.cleaned(URL("https://a.test/?UTM_a=1&q=a+%2B&id#f")), URL("https://a.test/?q=a+%2B#f"));
    EXPECT_EQ(matcher.cleaned(URL("https://b.test/?utm_a")), URL("https://b.test/"));
    EXPECT_EQ(matcher.cleaned(URL("https://b.test/?id=1&x=2")), std::nullopt);
}

TEST(Hosts, MatchOnlyAtLabelAndSegmentBoundaries) {
    EXPECT_TRUE(KnownHosts::matchesAd(URL("https://www.facebook.com/tr/x")));
    EXPECT_FALSE(KnownHosts::matches(URL("https://www.facebook.com/travel")));
    EXPECT_FALSE(KnownHosts::matches(URL("https://notgoogle-analytics.com/")));
}

TEST(Hosts, OneBadLineRefusesAHostsFile) {
    EXPECT_THAT(MaintainedHostList::parse("0.0.0.0 B.test # c\r\n127.0.0.1 localhost\n0.0.0.0\ta.test", 2).value(),
                ElementsAre("a.test", "b.test"));
    for (const std::string line : {"<html>", "::1 b.test", "0.0.0.0 0.0.0.0", "0.0.0.0 b.local", "0.0.0.0 b_c.test"})
        EXPECT_EQ(MaintainedHostList::parse("0.0.0.0 a.test\n" + line, 1), std::nullopt) << line;
}

} // namespace
} // namespace Harnwick
