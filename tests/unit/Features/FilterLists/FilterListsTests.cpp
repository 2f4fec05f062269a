#include "Core/Persistence/RecordStore.h"
#include "Features/FilterLists/UBlockFilterLists.h"
#include "Platform/Storage/Files.h"
#include "Platform/Storage/UserDefaults.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

std::string listHiding(std::string_view selector) {
    auto text = fmt::format("! Title: uBlock\n||ads.test^\nsite.test##{}\n", selector);
    for (int number = 0; number < 1000; ++number)
        text += fmt::format("other.test##.a{}\n", number);
    return text;
}

class FilterLists : public testing::Test {
protected:
    FilterLists() { restart(); }

    void restart() {
        const auto fetch = [this](HTTPRequest) -> Task<HTTPResponse> { co_return answer; };
        lists.emplace(
            UBlockFilterSource::Family{"Fixes", "test", "fixes", {{.id = "a", .path = "a.txt", .title = "A"}}},
            ListServices{defaults, store, folder.path(), fetch});
        wait(lists->prepare());
    }

    std::string update(int status, std::string body) {
        answer = {.status = status, .body = std::move(body)};
        wait(lists->update(log, UBlockFilterLists::Refresh::all));
        return lists->message().value();
    }

    std::string hidden() const {
        const auto bundle = lists->bundle("site.test");
        return bundle ? bundle->hide.front() : "";
    }

    TemporaryDirectory folder;
    UserDefaults defaults;
    RecordStore records;
    NetworkTransparencyLog log{records};
    RuleListStore store{folder.path() / "RuleLists"};
    HTTPResponse answer;
    std::optional<UBlockFilterLists> lists;
};

TEST_F(FilterLists, BadAnswersAndARestartLeaveTheListsInForce) {
    EXPECT_EQ(update(200, listHiding(".old")), "Fixes updated.");
    const auto installedAt = lists->updatedAt().value();
    EXPECT_EQ(update(304, ""), "Fixes are up to date.");
    EXPECT_EQ(update(302, listHiding(".new")), "Fixes are up to date, except: A.");
    EXPECT_EQ(update(200, "<html>"), "Fixes are up to date, except: A.");
    EXPECT_EQ(update(200, listHiding(".new").substr(0, 500)), "Fixes are up to date, except: A.");
    restart();
    EXPECT_EQ(hidden(), ".old");
    EXPECT_EQ(wait(lists->adLists()).size(), 1);
    EXPECT_NEAR(lists->updatedAt()->unixTime(), installedAt.unixTime(), 1e-4) << "It was installed again.";
}

TEST_F(FilterLists, AFailedWriteIsNotTakenForAnUpdate) {
    update(200, listHiding(".old"));
    Files::write(folder.path() / "fixes/staging", "in the way");
    EXPECT_EQ(update(200, listHiding(".new")), "Update failed. Previously installed fixes remain active.");
    EXPECT_EQ(hidden(), ".old");
    EXPECT_EQ(update(200, listHiding(".new")), "Fixes updated.");
    EXPECT_EQ(hidden(), ".new");
}

TEST_F(FilterLists, TheLastOfQuickChoicesWinsAndOutlastsARestart) {
    update(200, listHiding(".old"));
    TaskScope tasks;
    for (const bool isEnabled : {false, true, false})
        tasks.spawn(lists->setList("a", isEnabled, log));
    runUntil([&] { return !tasks.isBusy(); });
    EXPECT_EQ(hidden(), "");
    restart();
    EXPECT_EQ(hidden(), "");
}

TEST_F(FilterLists, TheHelperLeavesOutOnlyTheRuleThatTheEngineRejects) {
    std::vector<ContentRule> rules;
    for (int number = 0; number < 2500; ++number)
        rules.push_back({.trigger = {.urlFilter = fmt::format("advert{}", number)}});
    rules[700].trigger.urlFilter = "a|b";
    const auto result = wait(store.compileRobust(std::make_shared<EncodedRules>(rules), "test"));
    EXPECT_TRUE(result.list);
    EXPECT_EQ(result.dropped, 1);
}

} // namespace
} // namespace Harnwick
