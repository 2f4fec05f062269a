#include "Views/Shell/SinglePageView.h"

#include "Core/Security/URLValidator.h"
#include "Core/Utilities/HarnwickError.h"
#include "Platform/UI/UI.h"
#include "Platform/Web/WebView.h"
#include "Views/Shared/Appearance.h"

namespace Harnwick {

using namespace UI;

namespace {

/// A web view whose state can be observed.
class Page : WebViewDelegate {
public:
    Observable<std::string> addressText;
    Observable<std::string> lastError;

    WebView& view() {
        changes_.read();
        return view_;
    }

    void load(const URL& url) {
        view_.load(url);
        view_.focus();
    }

    void submitAddress() {
        if (const auto url = URLValidator::url(*addressText))
            load(*url);
        else
            lastError.set(HarnwickError::invalidURL(*addressText).what());
    }

private:
    Task<NavigationDecision> decideNavigation(NavigationAction action) override {
        co_return NavigationDecision{.isAllowed = URLValidator::isAllowedNavigation(action.url)};
    }

    void didStartLoad() override { lastError.set({}); }
    void didChangeState() override { changes_.changed(); }

    void didFailLoad(const LoadError& error, const std::optional<URL>&) override {
        if (error.kind() != LoadError::Kind::cancelled)
            lastError.set(error.what());
    }

    Revision changes_;
    WebView view_{{.dataStore = WebsiteDataStore::persistent()}, *this};
};

View PageHeader(Page& page, const View& address, Menu menu) {
    return HeaderBar({
        .leading = {IconButton("Back", Symbol("chevron.left"), [&] { page.view().goBack(); }).enabled([&] {
                        return page.view().canGoBack();
                    }),
                    IconButton("Forward", Symbol("chevron.right"), [&] { page.view().goForward(); }).enabled([&] {
                        return page.view().canGoForward();
                    }),
                    IconButton("Reload", Symbol("arrow.clockwise"), [&] { page.view().reload(); }).enabled([&] {
                        return page.view().url().has_value();
                    })},
        .center = address.expandWidth().maximumWidth(640),
        .trailing = {PrimaryMenuButton("Main menu", Symbol("line.3.horizontal"),
                                       [menu = std::move(menu)] { return menu; })},
    });
}

} // namespace

View SinglePageView(AppEnvironment& env, Window& window, Menu menu) {
    const auto owner = std::make_shared<Page>();
    auto& page = *owner;
    const auto address = TextField(
        "Enter an address", page.addressText,
        {.name = "Address", .onSubmit = [&] { page.submitAddress(); }, .isLiteral = true, .selectsAllOnClick = true});
    const View content(page.view().widget());
    (*env.requestedURL ? content : address).autofocus();

    const auto start = StartPageBackground(NimbrelMark()).visible([&] { return !page.view().url(); });
    const auto loadRequested = [&](const std::optional<URL>& url) {
        if (url && url->isWeb())
            page.load(*url);
        env.requestedURL.set(std::nullopt);
    };
    return VStack(0,
                  {
                      PageHeader(page, address, std::move(menu)),
                      ErrorText(page.lastError).margin(8, 12),
                      Overlay(content.expand(), {start}),
                  })
        .keep(owner)
        .keep(observe([&] { return *env.requestedURL; }, loadRequested))
        .keep(observe([&] { return page.view().url(); },
                      [&](const auto& url) { page.addressText.set(url ? url->string() : ""); }))
        .keep(observe([&] { return page.view().title(); },
                      [&](const auto& title) { window.setTitle(title.empty() ? "Harnwick" : title); }))
        .shortcut("<Control>l", [address] { selectAll(address); });
}

} // namespace Harnwick
