#include "Features/Organisation/BookmarkHTMLImportService.h"

#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "Platform/JSON/JSON.h"

namespace Harnwick {

std::size_t BookmarkHTMLImportService::importAny(std::string_view data) {
    return add(BrowserDataImport::parse(data, "").bookmarks);
}

std::size_t BookmarkHTMLImportService::importHTML(std::string_view text) {
    return add(BrowserDataImport::parseBookmarksHTML(text).bookmarks);
}

std::size_t BookmarkHTMLImportService::importChromiumJSON(std::string_view data) {
    const auto object = parseJSON(data);
    if (!object)
        throw HarnwickError::unusableFile(BrowserDataImport::unreadableJSON);
    if (!object->is_object())
        throw HarnwickError::unusableFile(BrowserDataImport::notChromiumBookmarks);
    return add(BrowserDataImport::parseChromiumBookmarks(*object).bookmarks);
}

std::size_t BookmarkHTMLImportService::add(const std::vector<ImportedBookmark>& found) {
    return bookmarks_.importBookmarks(found).created.size();
}

} // namespace Harnwick
