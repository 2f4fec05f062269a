#pragma once

#include "Core/Page/PageContent.h"
#include "Features/Tabs/DocumentSite.h"
#include "Platform/Base/Bytes.h"
#include "Platform/Base/UUID.h"
#include "Platform/Observation/Observable.h"

#include <set>

namespace Harnwick {

/// What the browser knows of one tab. It outlasts the tab's web view, which comes and goes.
struct BrowserTab {
    const UUID id = UUID::generate();
    const bool isPrivate = false;

    Observable<std::optional<URL>> url;
    /// The site that made the document the main frame shows, which its address need not tell: kept by the tab's view
    /// for each document, and read anew from the engine where it decides (`TabManager::documentSiteNow`).
    Observable<DocumentSite> documentSite;
    Observable<std::string> title{"New Tab"};
    Observable<bool> isPinned;
    Observable<bool> isSleeping;
    Observable<std::optional<std::string>> groupName;
    Observable<std::optional<UUID>> workspaceID;
    Observable<double> pageZoom{1.0};
    Observable<bool> prefersDesktopSite{true};
    double scrollOffset = 0;
    bool needsScrollRestore = false;

    Observable<bool> isLoading;
    /// Counts the navigations that the tab's frames asked for, each before it is decided.
    Observable<std::uint64_t> navigationsAsked;
    /// Counts the loads of the main frame as they start, so that whoever began one can wait for it.
    Observable<std::uint64_t> loadsStarted;
    Observable<double> estimatedProgress;
    Observable<bool> canGoBack;
    Observable<bool> canGoForward;
    Observable<bool> isFullScreen;
    Observable<std::optional<std::string>> lastError;
    /// The HTTP status of a page that seems to be gone.
    Observable<std::optional<int>> unavailableStatus;
    Observable<bool> lastPopupBlocked;

    Observable<std::optional<PageContent>> extractedContent;
    Observable<bool> showsReader;
    Observable<std::optional<std::string>> selectedText;
    Observable<bool> containsPaymentFields;
    Observable<std::optional<Bytes>> previewJPEG;
    Observable<std::optional<Bytes>> faviconData;

    Observable<int> trackerHits;
    Observable<int> filterHiddenElements;
    Observable<int> filterFixesApplied;

    /// Grows whenever the page is replaced, so that an answer about an earlier page can be dropped.
    std::uint64_t navigationRevision = 0;
    /// Counts the documents that the main frame has shown, so that what was asked on one page can be told from what
    /// came after it.
    std::uint64_t pagesShown = 0;
    /// While the main frame shows a document that an agent's task stops, which came without a request that it could
    /// stop before, as a page from the back-forward cache does: nothing of it is to be read until the tab has left it.
    bool showsStoppedPage = false;
    /// The hosts, normalized, that the navigation which the user began last has upgraded to HTTPS. When one of them
    /// sends the tab back to http, another upgrade would only go round again, so the tab stays on http there.
    std::set<std::string> upgradedHosts;

    /// The results page that the tab came from, which the web view's history does not hold.
    struct ResultsMark {
        URL url;
        /// Of the first page after it.
        std::size_t historyDepth = 0;
    };
    std::optional<ResultsMark> resultsMark;
    /// What HTTPS-Only made of the plain address that was last asked for, so that a failure to load it can say why.
    std::optional<URL> upgradedAddress;

    bool isHome() const { return !url.get(); }
    bool showsResults() const;
    /// Empty without one.
    std::string host() const;
    void invalidatePageContent();
    void wake();
};

} // namespace Harnwick
