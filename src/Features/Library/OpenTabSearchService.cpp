#include "Features/Library/OpenTabSearchService.h"

#include "Platform/Text/Text.h"

namespace Harnwick::OpenTabSearchService {

std::vector<std::shared_ptr<BrowserTab>> matches(std::string_view query,
                                                 const std::vector<std::shared_ptr<BrowserTab>>& tabs) {
    const auto text = Text::trim(query);
    if (text.empty())
        return tabs;
    const auto holds = [&](std::string_view field) { return Text::containsIgnoringCaseAndAccents(field, text); };
    std::vector<std::shared_ptr<BrowserTab>> found;
    for (const auto& tab : tabs) {
        const auto& url = tab->url.get();
        if (holds(*tab->title) || (url && (holds(url->string()) || holds(url->host()))))
            found.push_back(tab);
    }
    return found;
}

} // namespace Harnwick::OpenTabSearchService
