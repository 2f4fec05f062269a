#include "Views/Share/ShareViewController.h"

#include "Core/Shared/SharedInboxFileStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Platform/UI/UI.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

using namespace UI;

ShareViewController::ShareViewController(std::vector<std::string> arguments, std::function<void(int)> finished)
    : arguments_(std::move(arguments)), finished_(std::move(finished)) {}

std::optional<URL> ShareViewController::pageURL(std::string_view text) {
    auto url = URL::parse(text);
    if (!url || !AppDeepLink::acceptsPage(*url))
        return std::nullopt;
    return url;
}

std::optional<URL> ShareViewController::sharedPageURL(const std::vector<std::string>& arguments) {
    for (const auto& argument : arguments) {
        if (auto url = pageURL(argument))
            return url;
    }
    return std::nullopt;
}

void ShareViewController::store(AppDeepLink::ShareDestination destination) {
    const auto page = sharedPageURL(arguments_);
    if (!page) {
        failure_.set("Nothing was saved: no web page address was given.");
        return;
    }
    try {
        SharedInboxFileStore::write({.urlString = page->string(),
                                     .title = page->host().empty() ? "Shared" : std::string(page->host()),
                                     .destination = std::string(rawValue(destination))});
    } catch (const std::exception& error) {
        failure_.set(fmt::format("Nothing was saved: {}.", error.what()));
        return;
    }
    finished_(0);
}

Subscription ShareViewController::followBrowserAppearance() {
    return applyAppearance([] {
        const auto& defaults = UserDefaults::standard();
        const auto chosen = [&defaults]<typename Choice>(std::string_view key, Choice otherwise) {
            return fromRawValue<Choice>(defaults.get<std::string>(key).value_or("")).value_or(otherwise);
        };
        return Appearance{.mode = chosen("hwkx.appearance", AppearanceMode::system),
                          .accent = chosen("hwkx.accent", AccentChoice::teal),
                          .background = chosen("hwkx.background", BackgroundChoice::standard)};
    });
}

View ShareViewController::view() {
    // Another program's "Open With" shows no page, so the window says which one it keeps.
    const auto page = sharedPageURL(arguments_);
    const auto content = VStack(12,
                                {
                                    VStack(4, {Heading("Share into Harnwick", {.isCentered = true}),
                                               Footnote(page ? page->string() : "", {.lines = 1, .isCentered = true})
                                                   .spokenAs("Page to save")})
                                        .margin({0, 0, 6, 0}),
                                    Button("Save as note", [this] { saveNote(); }).style("pill suggested-action"),
                                    Button("Ask AI about this", [this] { askAI(); }).style("pill"),
                                    Button("Cancel", [this] { cancelShare(); }).style("pill"),
                                    ErrorText(failure_),
                                })
                             .width(240)
                             .centered()
                             .margin(24);
    return VStack(0, {HeaderBar({.closesOnly = true}).style("flat"), content.expand()});
}

} // namespace Harnwick
