#include "Features/Research/ProductCompareService.h"

#include "Platform/Text/Regex.h"
#include "Platform/Text/Text.h"

namespace Harnwick {

std::optional<std::string> ProductCompareService::firstPrice(std::string_view text) {
    static const Regex price(R"((\$|€|£)\s?\d[\d,]*(?:\.\d{2})?)");
    const auto match = price.firstMatch(text);
    if (!match)
        return std::nullopt;
    return std::string(match->text());
}

std::vector<ProductRecord> ProductCompareService::extract(const std::vector<PageContent>& pages) const {
    std::vector<ProductRecord> records;
    for (const auto& page : pages) {
        auto price = firstPrice(page.readerText);
        if (!price)
            price = firstPrice(page.title);
        const std::string_view name =
            page.headings.empty() ? std::string_view(page.title) : Text::trim(page.headings.front());
        if (name.empty())
            continue;
        records.push_back({.name = std::string(Text::prefix(name, nameCharacters)),
                           .price = std::move(price),
                           .manufacturer = page.url.host().empty() ? page.title : page.url.host(),
                           .sourceURL = page.url});
    }
    return records;
}

std::string ProductCompareService::differences(const std::vector<ProductRecord>& records) const {
    if (records.size() < 2)
        return tooFew;
    std::string table = "| Product | Price | Source |\n|---|---|---|\n";
    for (const auto& record : records)
        table += "| " + record.name + " | " + record.price.value_or("\u2014") + " | " +
                 record.manufacturer.value_or("") + " |\n";
    return table;
}

} // namespace Harnwick
