#include "Features/Tabs/AddressSuggestions.h"

#include "Core/Persistence/BookmarkStore.h"
#include "Core/Persistence/HistoryStore.h"
#include "Platform/Base/OrEmpty.h"
#include "Platform/Text/Text.h"

#include <set>

namespace Harnwick {

std::vector<AddressSuggestion> PrivateSuggestionService::suggestions(std::string_view text) const {
    const auto trimmed = Text::trim(text);
    if (!Text::isLongerThan(trimmed, 1))
        return {};
    std::vector<AddressSuggestion> result;
    std::set<std::string> taken;
    const auto add = [&](const std::string& address, const std::string& title, const char* source) {
        if (const auto url = URL::parse(address); url && taken.insert(url->string()).second)
            result.push_back({title, *url, source});
    };
    // The stores stop at the limit themselves, since this runs on every key.
    for (const auto& bookmark : orEmpty([&] { return bookmarks_.bookmarks(trimmed, mostBookmarks); }))
        add(bookmark.urlString, bookmark.title, "Bookmark");
    for (const auto& item : orEmpty([&] { return history_.items(trimmed, mostHistoryItems); }))
        add(item.urlString, item.title, "History");
    if (result.size() > mostSuggestions)
        result.resize(mostSuggestions);
    return result;
}

std::vector<std::shared_ptr<BrowserTab>>
OpenTabSearchService::matches(std::string_view query, const std::vector<std::shared_ptr<BrowserTab>>& tabs) {
    const auto trimmed = Text::trim(query);
    if (trimmed.empty())
        return tabs;
    std::vector<std::shared_ptr<BrowserTab>> found;
    for (const auto& tab : tabs) {
        const auto& url = tab->url.get();
        if (Text::containsIgnoringCaseAndAccents(tab->title.get(), trimmed) ||
            (url && (Text::containsIgnoringCaseAndAccents(url->string(), trimmed) ||
                     Text::containsIgnoringCaseAndAccents(url->host(), trimmed))))
            found.push_back(tab);
    }
    return found;
}

} // namespace Harnwick
