#include "Core/Settings/SettingsStore.h"
#include "Features/Search/VeltroseSearchEngine.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class VeltroseSearch : public testing::Test {
protected:
    const VeltroseSearchEngine::PageState& finish(std::string query, bool isPrivate = false) {
        engine.search({.query = std::move(query), .tabID = tab, .isPrivate = isPrivate});
        runUntil([&] { return !engine.state(tab)->isLoading; });
        return *engine.state(tab);
    }

    std::vector<std::string> shownHosts() {
        return mapped(engine.displayResults(tab, SearchView::all),
                      [](const auto& result) { return result.destination().host(); });
    }

    Task<HTTPResponse> send(HTTPRequest request) {
        sent.push_back(request.url.string());
        co_await yield();
        co_return answer;
    }

    Task<PageContent> download(URL url) {
        sent.push_back(url.string());
        co_return PageContent::empty(url, "");
    }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    SearchPreferences preferences{defaults};
    UUID tab = UUID::generate();
    std::vector<std::string> logged, sent;
    HTTPResponse answer{.status = 200, .body = R"({"web": {"results": [
        {"url": "https://awww.com/", "title": "<b>A</b> &amp; B"}, {"url": "javascript:alert"},
        {"url": "https://b.test/"}, {"url": "https://b.test/"}, {"url": "https://www.reddit.com/r/x"}]},
        "faq": {"results": [{"question": "q", "answer": "a", "url": "file:///etc/passwd"}]}})"};
    VeltroseSearchEngine engine{settings,
                                preferences,
                                {.record = [this](std::string host, auto, auto) { logged.push_back(host); },
                                 .send = [this](HTTPRequest request) { return send(std::move(request)); },
                                 .downloadPage = [this](URL url) { return download(std::move(url)); },
                                 .searchLibrary = {},
                                 .loadKey = []() -> Task<std::optional<std::string>> { co_return "key"; }}};
};

TEST_F(VeltroseSearch, CleansKeyedResultsAndAsksOnlyOnce) {
    const auto response = finish("C++ & AT&T @gh").response.value();
    EXPECT_EQ(response.results[0].title, "A & B");
    EXPECT_TRUE(response.faq.empty());
    EXPECT_THAT(shownHosts(), ElementsAre("awww.com", "b.test", "www.reddit.com"));
    finish("C++ & AT&T @gh");
    EXPECT_THAT(sent, ElementsAre(HasSubstr("q=site%3Agithub.com%20C%2B%2B%20%26%20AT%26T&")));
}

TEST_F(VeltroseSearch, FallsBackAndSaysWhy) {
    for (const auto& [status, body, reason] : {std::tuple(429, "", "rate-limiting"),
                                               {403, "", "rejected"},
                                               {302, "", "status 302"},
                                               {200, "{", "could not read"},
                                               {200, R"({"web": {"results": {}}})", "could not read"}}) {
        answer = {.status = status, .body = body};
        logged.clear();
        engine.forget(tab);
        EXPECT_THAT(finish("cats").fallbackReason.value(), HasSubstr(reason));
        EXPECT_THAT(logged, ElementsAre("api.search.brave.com", "html.duckduckgo.com"));
    }
}

TEST_F(VeltroseSearch, KeepsPrivateAndSensitiveSearchesToItself) {
    EXPECT_TRUE(finish("4111 1111 1111 1111").error);
    finish("cats", true);
    EXPECT_THAT(sent, ElementsAre("https://html.duckduckgo.com/html/?q=cats"));
    EXPECT_TRUE(logged.empty());
}

TEST_F(VeltroseSearch, AForgottenSearchWritesNothing) {
    engine.search({.query = "cats", .tabID = tab});
    engine.forget(tab);
    runFor(20ms);
    EXPECT_EQ(engine.state(tab), nullptr);
}

TEST_F(VeltroseSearch, RanksAndRewritesByStoredPreferences) {
    finish("cats");
    const auto lens = SearchLens::make({.boost = "Reddit.com, .edu"});
    preferences.lenses.save(lens);
    preferences.lenses.select(lens.id);
    preferences.domains.toggle(DomainPreference::block, "awww.com");
    preferences.rewrites.setPreset("preset.reddit", true);
    EXPECT_FALSE(preferences.rewrites.addCustom("(|x"));
    EXPECT_TRUE(preferences.rewrites.addCustom("^https://b.*|javascript:x"));
    EXPECT_THAT(shownHosts(), ElementsAre("old.reddit.com", "b.test"));
    preferences.domains.toggle(DomainPreference::pin, "test");
    EXPECT_THAT(shownHosts(), ElementsAre("b.test", "old.reddit.com"));
    EXPECT_EQ(engine.answerPage(tab, SearchView::all)->searchResults->back().url.host(), "www.reddit.com");

    const SearchPreferences restarted(defaults);
    EXPECT_EQ(restarted.lenses.selected(), lens);
    EXPECT_EQ(restarted.domains.preferences(), preferences.domains.preferences());
    EXPECT_EQ(restarted.rewrites.custom(), preferences.rewrites.custom());
    EXPECT_TRUE(restarted.rewrites.rewrite(URL("https://reddit.com/")));
}

} // namespace
} // namespace Harnwick
