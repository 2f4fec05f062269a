#pragma once

#include "Core/Persistence/NoteStore.h"
#include "Features/Research/BackgroundTaskSupport.h"
#include "Features/Research/CitationService.h"
#include "Features/Research/FactCheckService.h"
#include "Features/Research/MultiTabAnalysisService.h"
#include "Features/Research/NotesExportService.h"
#include "Features/Research/PageMonitorService.h"
#include "Features/Research/PriceWatchService.h"
#include "Features/Research/ProductCompareService.h"
#include "Features/Research/ResearchWorkflow.h"
#include "Features/Tabs/TabManager.h"
#include "Platform/Async/TaskScope.h"

namespace Harnwick {

/// One window's research tools, and its watches of pages and prices. As it is built it installs the window's
/// handlers of the background checks, which go with it.
struct ResearchServices : Pinned {
    struct Services {
        RecordStore& store;
        ResearchEngine& research;
        NoteStore& notes;
        NetworkTransparencyLog& networkLog;
        BackgroundTaskSupport& background;
        TabManager& tabs;
        WebReading web = WebReading::standard();
    };

    explicit ResearchServices(Services services);

    ResearchWorkflow researchFlow;
    NotesExportService notesExport;
    FactCheckService factCheck;
    ProductCompareService products;
    CitationService citations;
    MultiTabAnalysisService multiTab;
    PageMonitorService monitor;
    PriceWatchService prices;

    /// Watches the selected tab's address under its title, and takes the first snapshot as a check would. Returns
    /// none without a selected tab or address; the store's failure is thrown.
    Task<std::optional<WatchedPage>> watchSelectedPage(std::string note);
    /// The pages of the window's public tabs, read afresh where they can be, else as last read, in tab order.
    Task<std::vector<PageContent>> publicPages();
    /// What the price watch reads of the selected tab: the page now, else as last read.
    Task<std::optional<PageContent>> selectedPage();

    /// Work begun on a screen that must finish when the screen closes first, such as a check or a run.
    TaskScope tasks;

private:
    /// The background prices run: the selected tab's last content, unless the tab or window is private.
    void recordSelectedPrice();

    TabManager& tabs_;
    Subscription handlers_;
    // Declared last, so that its work ends first.
    TaskScope background_;
};

} // namespace Harnwick
