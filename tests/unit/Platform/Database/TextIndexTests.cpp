#include "Platform/Database/TextIndex.h"
#include "support/TestSupport.h"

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

} // namespace
} // namespace Harnwick
