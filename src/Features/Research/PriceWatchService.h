#pragma once

#include "Core/Page/PageContent.h"
#include "Core/Persistence/RecordStore.h"
#include "Features/Research/BackgroundTaskSupport.h"

namespace Harnwick {

/// A local history of the prices that pages showed, kept by exact address. Nothing is downloaded for it. Store
/// failures are thrown.
class PriceWatchService {
public:
    static constexpr std::string_view taskIdentifier = BackgroundTaskSupport::refreshPrices;
    static constexpr std::size_t tableRows = 20;
    static constexpr auto noHistory = "No prices saved yet.";

    PriceWatchService(RecordStore& store, BackgroundTaskSupport& background);

    /// The first price of the reader text, else of the title, under the page's title; none without a price.
    std::optional<PriceSnapshot> record(const PageContent& content);
    /// The texts as given. A prices run comes 3600 s later.
    void record(const URL& url, std::string name, std::string price);

    /// Newest first.
    std::vector<PriceSnapshot> snapshots(const URL& url) const;
    std::vector<PriceSnapshot> all() const;
    /// "| When | Price |" and the 20 newest snapshots of that exact address, or "No prices saved yet.".
    std::string historyTable(const URL& url) const;

private:
    Table<PriceSnapshot> snapshots_;
    BackgroundTaskSupport& background_;
};

} // namespace Harnwick
