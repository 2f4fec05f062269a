#pragma once

#include "Features/Search/VeltroseSearchEngine.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The tab that shows the results page, and what the page may ask of its window.
struct SearchPageHost {
    UUID tabID;
    bool isPrivate = false;
    /// The tab's address.
    Live<URL> url;
    std::function<void(URL)> load;
    /// As private as this tab.
    std::function<void(URL)> openInNewTab;
    UI::Action focusAddressBar;
    UI::Action showSettings;
    /// The answer panel over the results, given them as a page and the query; none leaves it out.
    std::function<UI::View(PageContent, std::string query)> overview;
};

/// What a tab shows in place of a web view while its address is a `VeltroseSearchURL`. Build one for each tab.
UI::View VeltroseSearchView(VeltroseSearchEngine&, SearchPageHost);

} // namespace Harnwick
