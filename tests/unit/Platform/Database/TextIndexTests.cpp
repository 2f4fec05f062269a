#include "Platform/Database/TextIndex.h"
#include "support/TestSupport.h"

#include <fmt/format.h>

namespace Harnwick {
namespace {

TEST(TextIndex, FindsTheNewestMatchesFirstWhateverTheOrderOfAdding) {
    TextIndex index;
    const auto day = [](int number) { return Date::fromUnixTime(number * 86'400.0); };
    const std::tuple<int, int, std::vector<std::string>> rows[] = {
        {1, 5, {"https://harbour.example/", "Harbour"}}, {2, 9, {"https://reef.example/", "Café at the reef"}},
        {3, 1, {"https://harbour.example/old"}},         {4, 7, {"https://tide.example/", "HARBOUR tides"}},
        {5, 8, {"https://gone.example/harbour"}},
    };
    for (const auto& [row, date, texts] : rows)
        index.add(RowID(row), day(date), texts);
    index.remove({RowID(5)});

    const auto rowsOf = [](std::initializer_list<int> numbers) {
        std::vector<RowID> ids;
        for (const auto number : numbers)
            ids.push_back(RowID(number));
        return ids;
    };
    EXPECT_EQ(index.find("harbour", 10), rowsOf({4, 1, 3}));
    EXPECT_EQ(index.find("harbour", 2), rowsOf({4, 1}));
    EXPECT_EQ(index.find("CAFE", 10), rowsOf({2}));
    EXPECT_EQ(index.find("example", 3), rowsOf({2, 4, 1}));
    EXPECT_TRUE(index.find("harbour", 0).empty());
    EXPECT_TRUE(index.find("lighthouse", 10).empty());
}

TEST(TextIndex, ManyMatchesGiveTheNewestOfAllBlocksInAnyOrderOfAdding) {
    // Several blocks' worth, added oldest first, newest first, and with the newest rows in the middle.
    constexpr int count = 5000;
    const std::vector<std::function<int(int)>> orders = {
        [](int index) { return index; },
        [](int index) { return count - 1 - index; },
        [](int index) { return (index * 2 + count / 2) % count + index * 2 / count; },
    };
    for (std::size_t order = 0; order < orders.size(); ++order) {
        TextIndex index;
        std::vector<RowID> removed;
        for (int position = 0; position < count; ++position) {
            const int age = orders[order](position);
            index.add(RowID(age + 1), Date::fromUnixTime(1'000'000.0 - age * 60),
                      std::vector<std::string>{fmt::format("https://site{}.example/", age)});
        }
        // The two newest are gone, so the answer has to come from further back.
        index.remove({RowID(1), RowID(2)});
        EXPECT_EQ(index.find("example", 3), (std::vector{RowID(3), RowID(4), RowID(5)})) << order;
        EXPECT_EQ(index.find("site4999.", 3), (std::vector{RowID(5000)})) << order;
    }
}

} // namespace
} // namespace Harnwick
