#include "Core/Persistence/KeychainStore.h"
#include "Core/Persistence/MemoryStore.h"
#include "Core/Settings/SettingsStore.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/Storage/UserDefaults.h"
#include "unit/Core/Persistence/TestKeyring.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;
using testing::StartsWith;

class Memory : public testing::Test {
protected:
    Memory() {
        TestKeyring::shared().start();
        settings.allowMemory.set(true);
    }
    ~Memory() override { TestKeyring::shared().start(); }

    std::optional<MemoryItem> save(std::string key, std::string value, bool isPrivate = false, bool isManual = true) {
        return wait(memory.save({std::move(key), std::move(value), isPrivate, isManual}));
    }

    std::vector<std::string> keys() { return mapped(memory.all(), &MemoryItem::key); }

    UserDefaults defaults;
    SettingsStore settings{defaults};
    RecordStore store;
    MemoryStore memory{store, settings};
};

TEST_F(Memory, KeepsValuesSealedAndKeysAsTyped) {
    const auto item = save("  Favourite colour \n", " teal\t");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->key, "Favourite colour");
    EXPECT_THAT(item->value, StartsWith("hwkx1."));
    EXPECT_EQ(wait(MemoryStore::displayedValue(*item)), "teal");

    // A key that differs in case only, or in the way its accents are written, is the same key.
    save("Café", "first");
    const auto replaced = save("CAFE\u0301", "second", false, false);
    EXPECT_EQ(replaced->key, "Café");
    EXPECT_FALSE(replaced->isManual);
    // Accents are not letter case.
    save("cafe", "other");
    EXPECT_THAT(keys(), ElementsAre("cafe", "Café", "Favourite colour"));
    EXPECT_EQ(wait(MemoryStore::displayedValue(memory.all()[1])), "second");
}

TEST_F(Memory, KeepsNothingPrivateBlankOrWhileSwitchedOff) {
    EXPECT_EQ(save("key", "value", true), std::nullopt);
    EXPECT_EQ(save(" \n ", "value"), std::nullopt);
    EXPECT_EQ(save("key", " \n "), std::nullopt);
    save("kept", "value");
    settings.allowMemory.set(false);
    EXPECT_EQ(save("key", "value"), std::nullopt);
    EXPECT_EQ(wait(memory.promptSnippet()), "");
    EXPECT_THAT(keys(), ElementsAre("kept"));
}

TEST_F(Memory, OffersTheTwelveLatestToThePrompt) {
    for (int index = 1; index <= 13; ++index)
        save(fmt::format("k{}", index), fmt::format("v{}", index));
    const auto snippet = wait(memory.promptSnippet());
    EXPECT_THAT(snippet, StartsWith("- k13: v13\n- k12: v12\n"));
    EXPECT_EQ(std::ranges::count(snippet, '\n'), 11);
    EXPECT_EQ(snippet.find("k1:"), std::string::npos);
    memory.clearAll();
    EXPECT_THAT(memory.all(), IsEmpty());
    EXPECT_EQ(wait(memory.promptSnippet()), "");
}

TEST_F(Memory, ShowsAValueThatCannotBeOpenedAsSuch) {
    store.table<MemoryItem>().insert({.key = "broken", .value = "hwkx1.AAAA"});
    store.table<MemoryItem>().insert({.key = "plain", .value = "unsealed"});
    EXPECT_EQ(wait(memory.promptSnippet()), "- plain: unsealed\n- broken: This memory item couldn’t be read.");
}

TEST_F(Memory, StoresNothingWhenTheKeyringIsLocked) {
    save("kept", "value");
    TestKeyring::shared().lock();
    EXPECT_THROW(save("new", "value"), HarnwickError);
    EXPECT_EQ(wait(memory.promptSnippet()), "- kept: This memory item couldn’t be read.");
    TestKeyring::shared().start();
    EXPECT_THAT(keys(), ElementsAre("kept"));
    EXPECT_EQ(wait(memory.promptSnippet()), "- kept: value");
}

} // namespace
} // namespace Harnwick
