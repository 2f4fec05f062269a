#include "Features/AddressBar/PrivateSuggestionService.h"

#include "Platform/Text/Text.h"

#include <set>

namespace Harnwick {

namespace {

template <typename Read>
auto orNone(Read read) -> decltype(read()) {
    try {
        return read();
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::vector<AddressSuggestion> PrivateSuggestionService::suggestions(std::string_view matching) const {
    const auto text = Text::trim(matching);
    if (!Text::isLongerThan(text, 1))
        return {};

    std::vector<AddressSuggestion> found;
    std::set<std::string> taken;
    const auto take = [&](const std::string& title, const std::string& address, const char* source) {
        const auto url = URL::parse(address);
        if (url && taken.insert(url->string()).second)
            found.push_back({title, *url, source});
    };
    // The stores stop at the limit, so a keystroke costs the same with a hundred rows as with a hundred thousand.
    for (const auto& bookmark : orNone([&] { return bookmarks_.bookmarks(text, bookmarkLimit); }))
        take(bookmark.title, bookmark.urlString, "Bookmark");
    for (const auto& item : orNone([&] { return history_.items(text, historyLimit); }))
        take(item.title, item.urlString, "History");
    if (found.size() > limit)
        found.resize(limit);
    return found;
}

} // namespace Harnwick
