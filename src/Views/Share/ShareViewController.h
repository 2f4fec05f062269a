#pragma once

#include "Core/DeepLinks/AppDeepLink.h"
#include "Platform/Observation/Observable.h"
#include "Platform/UI/View.h"

namespace Harnwick {

/// The small window of the share program. Another program hands it page addresses on its command line; the user
/// leaves the page in the browser's inbox as a note or as a question for the assistant, or cancels. The browser takes
/// the page in when it next builds a window. Nothing here starts or tells the browser.
class ShareViewController : Pinned {
public:
    /// `finished` ends the program with its exit status: 0 once a page is saved, 1 when nothing was.
    ShareViewController(std::vector<std::string> arguments, std::function<void(int status)> finished);

    UI::View view();
    /// Dresses the window as the browser's settings choose, which it reads and never writes.
    static Subscription followBrowserAppearance();

    void saveNote() { store(AppDeepLink::ShareDestination::note); }
    void askAI() { store(AppDeepLink::ShareDestination::ask); }
    void cancelShare() { finished_(1); }

    /// The first of the arguments that is the address of a web page as it stands, untrimmed.
    static std::optional<URL> sharedPageURL(const std::vector<std::string>& arguments);
    static std::optional<URL> pageURL(std::string_view text);

private:
    void store(AppDeepLink::ShareDestination);

    std::vector<std::string> arguments_;
    std::function<void(int)> finished_;
    /// Why nothing was saved, once a save has failed.
    Observable<std::string> failure_;
};

} // namespace Harnwick
