#include "Features/Research/PriceWatchService.h"

#include "Features/Research/ProductCompareService.h"
#include "Platform/Text/Calendar.h"

namespace Harnwick {

PriceWatchService::PriceWatchService(RecordStore& store, BackgroundTaskSupport& background)
    : snapshots_(store.table<PriceSnapshot>()), background_(background) {}

std::optional<PriceSnapshot> PriceWatchService::record(const PageContent& content) {
    auto price = ProductCompareService::firstPrice(content.readerText);
    if (!price)
        price = ProductCompareService::firstPrice(content.title);
    if (!price)
        return std::nullopt;
    return snapshots_.insert({.urlString = content.url.string(), .productName = content.title, .priceText = *price});
}

void PriceWatchService::record(const URL& url, std::string name, std::string price) {
    snapshots_.insert({.urlString = url.string(), .productName = std::move(name), .priceText = std::move(price)});
    background_.schedulePrices();
}

std::vector<PriceSnapshot> PriceWatchService::snapshots(const URL& url) const {
    return snapshots_.where(&PriceSnapshot::urlString, url.string()).newestFirst(&PriceSnapshot::capturedAt).all();
}

std::vector<PriceSnapshot> PriceWatchService::all() const {
    return snapshots_.newestFirst(&PriceSnapshot::capturedAt).all();
}

std::string PriceWatchService::historyTable(const URL& url) const {
    const auto newest = snapshots_.where(&PriceSnapshot::urlString, url.string())
                            .newestFirst(&PriceSnapshot::capturedAt)
                            .limit(tableRows)
                            .all();
    if (newest.empty())
        return noHistory;
    std::string table = "| When | Price |\n|---|---|\n";
    for (const auto& snapshot : newest)
        table += "| " + Calendar::format(snapshot.capturedAt, "yMdjm") + " | " + snapshot.priceText + " |\n";
    return table;
}

} // namespace Harnwick
