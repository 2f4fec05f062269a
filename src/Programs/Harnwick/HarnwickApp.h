#pragma once

#include "Views/Shell/BrowserWindow.h"

#include <map>

struct _GDBusConnection;

namespace Harnwick {

/// The browser's process: what its windows share, and the windows themselves.
class HarnwickApp : Pinned {
public:
    int run(int argc, char** argv);

private:
    void start();
    /// Each argument in a tab of the window in front, or of a new one when there is none.
    void open(const std::vector<std::string>& arguments, const std::filesystem::path& folder = {});
    void openWindow(std::vector<HandedAddress> addresses = {});
    void closeWindow(int number);
    void quit();
    Task<> finish();
    void markWhetherInUse();
    /// Answers the desktop's search from the file of the last reindex, and opens a result's bookmark.
    void answerDesktopSearch(_GDBusConnection*);

    /// Only the first process has one; a later start must not touch the settings.
    std::optional<ProcessStore> process_;
    Subscription appearance_;
    /// Keeps the web processes told of the settings that their requests follow.
    Subscription requestSettings_;
    Subscription siteDataNote_;
    Subscription settingsFailure_;
    Subscription searchProvider_;
    /// By the order of opening.
    std::map<int, BrowserWindow> windows_;
    int lastWindowNumber_ = 0;
    bool isQuitting_ = false;
    TaskScope tasks_;
};

} // namespace Harnwick
