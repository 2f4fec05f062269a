#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Features/Import/BrowserDataImport.h"
#include "Platform/Text/Text.h"
#include "Require.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace Harnwick;

namespace {

void requireSound(const URL& url, const std::string& title) {
    require(URLValidator::isWebAddress(url) && !url.host().empty());
    require(!title.empty() && Text::isValidUTF8(title) && !Text::isLongerThan(title, 500));
    require(!Text::contains(title, std::string_view("\0", 1)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Database copies go to a cache folder of the run's own, which must not be the user's and goes when the run ends.
    static const auto folder =
        std::filesystem::temp_directory_path() / ("harnwick-import-fuzz-" + std::to_string(getpid()));
    setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    BrowserImportPayload payload;
    try {
        payload = BrowserDataImport::parse(bytes, "input");
    } catch (const HarnwickError& error) {
        require(error.kind() == HarnwickError::Kind::fileUnsupported);
        return 0;
    }
    require(payload.bookmarks.size() <= BrowserDataImport::maximumBookmarks);
    require(payload.history.size() <= BrowserDataImport::maximumVisits);
    require(payload.skipped >= 0);
    for (const auto& bookmark : payload.bookmarks) {
        requireSound(bookmark.url, bookmark.title);
        for (const auto& name : bookmark.folderPath.names())
            require(Text::isValidUTF8(name) && !name.empty() && !Text::contains(name, std::string_view("\0", 1)));
    }
    for (std::size_t index = 0; index < payload.history.size(); ++index) {
        const auto& visit = payload.history[index];
        requireSound(visit.url, visit.title);
        require(visit.visitCount >= 1);
        // A visit list is sorted by the times as read; a database sorts by what it stores.
        const bool isVisitList = payload.source == BrowserImportPayload::Source::safariHistory ||
                                 payload.source == BrowserImportPayload::Source::chromeTakeout;
        require(!isVisitList || index == 0 || payload.history[index - 1].lastVisit >= visit.lastVisit);
    }
    return 0;
}
