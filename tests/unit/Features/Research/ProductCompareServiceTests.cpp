#include "Features/Research/ProductCompareService.h"
#include "support/TestSupport.h"

namespace Harnwick {
namespace {

using testing::ElementsAre;

PageContent page(std::string address, std::string title, std::vector<std::string> headings, std::string text) {
    auto made = PageContent::empty(URL(address), std::move(title));
    made.headings = std::move(headings);
    made.readerText = std::move(text);
    return made;
}

TEST(ProductPrices, AreTheFirstSignBeforeANumberAsWritten) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Now $1,299.99, was $1,499.99", "$1,299.99"},
        {"Only $12.5 today", "$12"},
        {"From € 49 a month", "€ 49"},
        {"€ 1.299,00", "€ 1.29"},
        {"£12.99", "£12.99"},
        {"12 USD or 49 €", std::nullopt},
        {"$ \t5", std::nullopt},
        {"Price: $", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ProductCompareService::firstPrice(text), expected) << text;
}

TEST(ProductTables, NameEachPageByItsHeadingOrTitleAndLeaveCellsAsWritten) {
    const ProductCompareService service;
    const auto records = service.extract({
        page("https://kettle.example/k", "Kettle | Shop", {"  Kettle | Steel  "}, "Now $1,299.99 only"),
        page("https://mug.example/m", "Mug", {}, "Only 49 € each"),
        page("https://blank.example/", "Not used", {"   "}, "$5"),
        page("file:///home/me/list.html", "Saved list $3.00", {std::string(100, 'n')}, "no price here"),
    });
    ASSERT_EQ(records.size(), 3U);
    EXPECT_EQ(records[0].name, "Kettle | Steel");
    EXPECT_EQ(records[1].price, std::nullopt);
    EXPECT_EQ(records[2].name, std::string(80, 'n'));
    EXPECT_EQ(records[2].price, "$3.00");
    EXPECT_EQ(service.differences(records), "| Product | Price | Source |\n|---|---|---|\n"
                                            "| Kettle | Steel | $1,299.99 | kettle.example |\n"
                                            "| Mug | \u2014 | mug.example |\n"
                                            "| " +
                                                std::string(80, 'n') + " | $3.00 | Saved list $3.00 |\n");
    EXPECT_EQ(service.differences({records[0]}), "Open at least two product pages.");
    EXPECT_EQ(service.differences({}), "Open at least two product pages.");
}

} // namespace
} // namespace Harnwick
